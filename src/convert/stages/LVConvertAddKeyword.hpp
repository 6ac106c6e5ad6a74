// LVConvertAddKeyword ("Add Keywords", identifier 30): adds comma-separated keywords to the IPTC
// keywords, skipping those the photo already has (compared without regard to case).
//
// Parameters: keywords (string, default "Lumivorant"; archived only when present) and
// removesExistingKeywords (default false). Not resettable. Threads and ownership as LVConvertStage.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "convert/LVConvertStage.hpp"

class LVConvertAddKeyword final : public LVConvertStage {
  public:
    static constexpr std::int32_t kStageID = 30;
    enum Parameter { kKeywords, kRemovesExistingKeywords };
    static const LVParameterTable& parameterTable();

    LVConvertAddKeyword() : LVConvertStage(kStageID, parameterTable()) {}

    std::optional<std::string> keywords() const { return string(kKeywords); }
    void setKeywords(std::optional<std::string> v) {
        setParameter(kKeywords, v ? lvp::Value(*v) : lvp::Value());
    }
    bool removesExistingKeywords() const { return boolean(kRemovesExistingKeywords); }
    void setRemovesExistingKeywords(bool v) {
        setParameter(kRemovesExistingKeywords, lvp::Value(v));
    }

    // The keyword list after this stage, for the photo's current `existing` keywords.
    std::vector<std::string> keywordsAfter(const std::vector<std::string>& existing) const;

    bool convertBitmap(LVBitmap& bitmap, lvp::Dictionary& metadata, const LVConvertItem* file,
                       LVError* error) override;
};
