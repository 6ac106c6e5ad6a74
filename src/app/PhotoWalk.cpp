// The walk of convert and copy over the import's walk, and the report of what it left out.
#include "app/PhotoWalk.hpp"

#include <cstdio>
#include <set>

#include "library/LVFileContainer.hpp"
#include "platform/dispatch/OperationQueue.hpp"
#include "platform/foundation/FileUtilities.hpp"
#include "platform/imageio/TypeIdentifiers.hpp"
#include "platform/imageio/UnreadFormats.hpp"
#include "util/Localization.hpp"

namespace lv::cli {

namespace fs = std::filesystem;

namespace {

using Kind = LVImportIssue::Kind;

std::string absoluteText(const fs::path& p) {
    std::string s = lvp::absoluteNormalPath(p).string();
    if (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

// Paths as the user spelled them: the walk works with absolute ones.
class Spelling {
  public:
    explicit Spelling(const std::vector<fs::path>& inputs) : inputs_(inputs) {
        for (const fs::path& p : inputs) absolute_.push_back(absoluteText(p));
    }
    // The input that is `path` or holds it (the deepest), with the rest of the path after it.
    fs::path operator()(const std::string& path) const {
        std::size_t best = inputs_.size(), length = 0;
        for (std::size_t i = 0; i < inputs_.size(); ++i) {
            const std::string& a = absolute_[i];
            const bool holds = path == a || (path.size() > a.size() && path.starts_with(a) &&
                                             (a == "/" || path[a.size()] == '/'));
            if (holds && (best == inputs_.size() || a.size() > length)) best = i, length = a.size();
        }
        if (best == inputs_.size()) return path;
        if (path.size() == length) return inputs_[best];
        return inputs_[best] / path.substr(absolute_[best] == "/" ? 1 : length + 1);
    }
    bool isInput(const std::string& path) const {
        for (const std::string& a : absolute_)
            if (a == path) return true;
        return false;
    }

  private:
    const std::vector<fs::path>& inputs_;
    std::vector<std::string> absolute_;
};

std::string failureText(const LVImportIssue& issue, const fs::path& spelled) {
    switch (issue.kind) {
        case Kind::NotFound:
            return lv::formatText(lv::localized("“%@” does not exist."), {spelled.string()});
        case Kind::BrokenLink:
            return lv::formatText(lv::localized("“%@” is a link to something that does not exist."),
                                  {spelled.string()});
        case Kind::UnreadableFolder:
            return lv::formatText(lv::localized("The folder “%@” cannot be read (%@)."),
                                  {spelled.string(), issue.reason});
        default:
            break;
    }
    return lv::formatText(lv::localized("“%@” is not an image file we can read."),
                          {spelled.string()});
}

bool isFailure(const LVImportIssue& issue, const Spelling& spell) {
    return issue.kind == Kind::NotFound || issue.kind == Kind::NotAnImage ||
           issue.kind == Kind::UnreadableFolder ||
           (issue.kind == Kind::BrokenLink && spell.isInput(issue.path));
}

}  // namespace

std::vector<LVImportIssue> walkFailures(const std::vector<LVImportIssue>& issues,
                                        const std::vector<fs::path>& inputs) {
    const Spelling spell(inputs);
    std::vector<LVImportIssue> out;
    for (const LVImportIssue& issue : issues)
        if (isFailure(issue, spell)) out.push_back(issue);
    return out;
}

PhotoWalk walkPhotos(const std::vector<fs::path>& inputs, const std::vector<fs::path>& skipped) {
    LVFileContainer none;  // the batch's own: nothing is in it yet
    auto walk = std::make_shared<LVImportOperation>(none);
    walk->setImportPaths(inputs);
    const std::vector<std::string> decodable = lvp::decodableTypeIdentifiers();
    walk->setImportTypes(std::set<std::string>(decodable.begin(), decodable.end()));
    walk->setSkippedFolders(skipped);
    {
        lvp::OperationQueue queue("lumivorant.walk");
        queue.addOperation(walk);
        walk->waitUntilFinished();
    }

    PhotoWalk out;
    const Spelling spell(inputs);
    const std::set<std::string> types(decodable.begin(), decodable.end());
    for (const LVFileRef& f : walk->createdFiles()) {
        const std::string& path = f->filePath();
        const fs::path spelled = spell(path);
        // Taken by name or content as an image; pictures of formats we do not read are named.
        if (types.contains(lvp::typeForExtension(fs::path(path).extension().string())) ||
            types.contains(lvp::typeForFile(path))) {
            out.photos.push_back(spelled);
            continue;
        }
        std::string_view format = lvp::unreadImageFormatOfFile(path);
        if (format.empty())
            format = lvp::unreadImageFormatForExtension(fs::path(path).extension().string());
        ++out.unreadFormats;
        out.failures.push_back(
            lv::formatText(lv::localized("“%@” is in a format that cannot be read (%@)."),
                           {spelled.string(), std::string(format)}));
    }
    for (LVImportIssue issue : walk->issues()) {
        if (isFailure(issue, spell)) {
            out.failures.push_back(failureText(issue, spell(issue.path)));
        } else {
            issue.path = spell(issue.path).string();
            out.leftOut.push_back(std::move(issue));
        }
    }
    return out;
}

void printIssues(std::string_view command, const std::vector<LVImportIssue>& issues) {
    std::size_t hidden = 0, notPhotos = 0;
    for (const LVImportIssue& issue : issues) {
        if (issue.kind == Kind::HiddenItem) ++hidden;
        if (issue.kind == Kind::NotAPhoto) ++notPhotos;
        std::fprintf(stderr, "lumivorant %.*s: %s: %s\n", int(command.size()), command.data(),
                     issue.path.c_str(), LVImportOperation::describe(issue).c_str());
    }
    if (hidden)
        std::fprintf(stderr, "lumivorant %.*s: %zu hidden item%s skipped\n", int(command.size()),
                     command.data(), hidden, hidden == 1 ? "" : "s");
    if (notPhotos)
        std::fprintf(stderr, "lumivorant %.*s: %zu file%s that %s no photo%s skipped\n",
                     int(command.size()), command.data(), notPhotos, notPhotos == 1 ? "" : "s",
                     notPhotos == 1 ? "is" : "are", notPhotos == 1 ? "" : "s");
}

}  // namespace lv::cli
