// The Add Keywords stage: merging a comma-separated list into the IPTC keywords.
#include "convert/stages/LVConvertAddKeyword.hpp"

#include <set>

#include "convert/stages/LVStageSupport.hpp"
#include "platform/foundation/UnicodeText.hpp"
#include "platform/imageio/PropertyKeys.hpp"
#include "util/Localization.hpp"

namespace {

lvp::Value applicationName() {
    return lvp::Value(lv::localized("Lumivorant"));
}

}  // namespace

const LVParameterTable& LVConvertAddKeyword::parameterTable() {
    static const LVParameterTable table{
        LVStageParameter::string(kKeywords, "keywords", "Lumivorant")
            .computedDefault(&applicationName)
            .label("Keywords")
            .unit("separated by commas"),
        LVStageParameter::boolean(kRemovesExistingKeywords, "removesExistingKeywords", false)
            .label("Remove existing keywords"),
    };
    return table;
}

std::vector<std::string> LVConvertAddKeyword::keywordsAfter(
    const std::vector<std::string>& existing) const {
    std::vector<std::string> list;
    if (!removesExistingKeywords()) list = existing;
    // Pieces are compared with the keywords there before only, so a keyword given twice is
    // added twice.
    std::set<std::string> known;
    for (const std::string& k : list) known.insert(lvp::lowerCase(k));
    const std::string text = keywords().value_or("");
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        std::string piece = text.substr(start, comma - start);
        // White space at the start of a piece is skipped; at its end it is kept.
        piece.erase(0, piece.find_first_not_of(" \t\n\r"));
        if (piece.find_first_not_of(" \t\n\r") == std::string::npos) piece.clear();
        if (!piece.empty() && !known.count(lvp::lowerCase(piece))) list.push_back(piece);
        start = comma + 1;
    }
    return list;
}

bool LVConvertAddKeyword::convertBitmap(LVBitmap&, lvp::Dictionary& metadata, const LVConvertItem*,
                                        LVError*) {
    if (!isActive()) return true;
    lvp::Dictionary& iptc = LVStageSupport::subDictionary(metadata, lvp::prop::kIPTCDictionary);
    std::vector<std::string> existing;
    if (const lvp::Value* k = iptc.find(lvp::prop::iptc::kKeywords)) {
        if (const lvp::Array* a = k->array()) {
            for (const lvp::Value& v : *a)
                if (const std::string* s = v.string()) existing.push_back(*s);
        } else if (const std::string* s = k->string()) {
            existing.push_back(*s);  // a single keyword some readers give as text
        }
    }
    std::vector<std::string> list = keywordsAfter(existing);
    if (list.empty()) {
        iptc.erase(lvp::prop::iptc::kKeywords);
        return true;
    }
    lvp::Array out;
    for (std::string& k : list) out.emplace_back(std::move(k));
    iptc.set(lvp::prop::iptc::kKeywords, lvp::Value(std::move(out)));
    return true;
}
