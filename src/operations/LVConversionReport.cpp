// The end-of-conversion report: notification texts, the summary alert and its consequences.
#include "operations/LVConversionReport.hpp"

#include <algorithm>

#include "operations/LVDefaults.hpp"
#include "operations/LVStatisticsManager.hpp"
#include "util/Localization.hpp"

LVConversionReport LVConversionReport::make(std::size_t n, const std::string& folder,
                                            bool useNotificationCenter,
                                            bool showMessageAfterConverting,
                                            bool shouldAskToRateApp, std::size_t lossless) {
    LVConversionReport r;
    r.convertedCount = n;
    // Clamped so the lossless count never exceeds the converted one: make(3, …, 5) reports 3
    // lossless.
    r.losslessCount = std::min(lossless, n);
    r.deliversNotification = useNotificationCenter;
    r.notificationTitle = lv::localized("Converting complete");
    if (n == 0)
        r.notificationSubtitle = lv::localized("No images were converted");
    else if (n == 1)
        r.notificationSubtitle = lv::localized("Successfully converted 1 image");
    else
        r.notificationSubtitle =
            lv::formatText(lv::localized("Successfully converted %@ images"), {std::to_string(n)});

    r.asksToRate = shouldAskToRateApp;
    // The alert shows when the summary is switched on, and also when the rating invitation is due
    // even with the summary off.
    r.showsAlert = showMessageAfterConverting || shouldAskToRateApp;
    // With nothing converted there is no informative text, only the message.
    if (n == 0) {
        r.messageText = lv::localized("No photos were converted");
    } else if (n == 1) {
        r.messageText = r.losslessCount ? lv::localized("1 photo was converted losslessly.")
                                        : lv::localized("1 photo was converted.");
        r.informativeText = lv::formatText(
            lv::localized("The photo was successfully converted to “%@” folder."), {folder});
    } else {
        r.messageText =
            r.losslessCount
                ? lv::formatText(lv::localized("%@ photos were converted (%@ lossless)."),
                                 {std::to_string(n), std::to_string(r.losslessCount)})
                : lv::formatText(lv::localized("%@ photos were converted."), {std::to_string(n)});
        r.informativeText = lv::formatText(
            lv::localized("The photos were successfully converted to “%@” folder."), {folder});
    }
    // OK is always first and the default. The visit button needs the invitation and at least one
    // photo, "Show in Folder" only needs a photo: n = 0 with the invitation due gives OK alone.
    r.buttons.push_back(Button::OK);
    if (shouldAskToRateApp && n > 0) r.buttons.push_back(Button::VisitProjectPage);
    if (n > 0) r.buttons.push_back(Button::ShowInFolder);
    r.suppressionTitle = lv::localized("Don’t show again");
    return r;
}

namespace {

// The reason of a failure as the user reads it: the error's sentence and its reason.
std::string informativeOrDescription(const LVError& error) {
    // Joins the description and the informative text with a space. "X." and "Y" give "X. Y"; an
    // empty text, or one equal to the description, is dropped.
    std::string text = error.description;
    const std::string more = informativeTextForError(failureKindForError(error), error);
    if (!more.empty() && more != text) text += (text.empty() ? "" : " ") + more;
    return text;
}

}  // namespace

LVConversionReport LVConversionReport::make(const LVFileArray& converted,
                                            const std::string& folderDisplayName,
                                            LVDefaults& defaults, LVStatisticsManager& statistics,
                                            std::size_t losslessCount) {
    // Called before the make() below reads shouldAskToRateApp(), so the invitation already
    // reflects this conversion.
    statistics.noteItemsWereConverted(converted);
    return make(converted.size(), folderDisplayName, defaults.useNotificationCenter(),
                defaults.showMessageAfterConverting(), statistics.shouldAskToRateApp(),
                losslessCount);
}

// ShowInFolder breaks out to the final return, which also serves any value outside the
// enumeration.
std::string LVConversionReport::titleOfButton(Button button) {
    switch (button) {
        case Button::OK:
            return lv::localized("OK");
        case Button::VisitProjectPage:
            return lv::localized("Visit the Project’s Page");
        case Button::ShowInFolder:
            break;
    }
    return lv::localized("Show in Folder");
}

void LVConversionReport::finish(Button pressed, bool dontShowAgain, LVDefaults& defaults,
                                LVStatisticsManager& statistics, bool pageOpened) const {
    // The visit button leaves the invitation as it was when the page did not open.
    if (pressed == Button::VisitProjectPage) {
        if (pageOpened) statistics.setAppRateClicked(true);
    } else if (statistics.shouldAskToRateApp())
        statistics.setAppRateIgnored(dontShowAgain);
    // Written for every button: the setting is the opposite of the check box.
    defaults.set(LVDefaultsKey::kShowMessageAfterConverting, lvp::Value(!dontShowAgain));
}

LVConversionReport::Unfinished LVConversionReport::unfinished(
    const std::vector<LVFileOperationItemResult>& results, std::string_view verb) {
    using Status = LVFileOperationItemResult::Status;
    Unfinished u;
    // Succeeded results are left out. NotProcessed is counted as such; a Skip answer is counted as
    // skipped only for an already-existing name; any other outcome counts as failed.
    for (const LVFileOperationItemResult& r : results) {
        if (r.status == Status::Succeeded) continue;
        // Named by the record's file, or by the destination's file name when the result has no
        // file.
        const std::string name = r.file ? r.file->fileName() : r.destination.filename().string();
        if (r.status == Status::NotProcessed) {
            ++u.notProcessed;
            u.lines.push_back(
                lv::formatText(lv::localized("%@: not done, the batch stopped first"), {name}));
        } else if (r.answer == LVResolveActionType::Skip &&
                   failureKindForError(r.error) == LVFailureKind::AlreadyExists) {
            ++u.skipped;
            u.lines.push_back(lv::formatText(lv::localized("%@: skipped — %@"),
                                             {name, informativeOrDescription(r.error)}));
        } else {
            ++u.failed;
            u.lines.push_back(lv::formatText(lv::localized("%@: failed — %@"),
                                             {name, informativeOrDescription(r.error)}));
        }
    }
    // The heading counts all three kinds; with none it stays empty, which is what empty() reports.
    const std::size_t n = u.failed + u.skipped + u.notProcessed;
    if (n == 1)
        u.heading = lv::formatText(lv::localized("1 photo was not %@:"), {std::string(verb)});
    else if (n > 1)
        u.heading = lv::formatText(lv::localized("%@ photos were not %@:"),
                                   {std::to_string(n), std::string(verb)});
    return u;
}

// With 15 lines and shown = 12: the heading, 12 lines, then "… and 3 more.".
std::string LVConversionReport::Unfinished::text(std::size_t shown) const {
    if (empty()) return {};
    std::string out = heading;
    for (std::size_t i = 0; i < lines.size() && i < shown; ++i) out += "\n" + lines[i];
    if (lines.size() > shown)
        out += "\n" + lv::formatText(lv::localized("… and %@ more."),
                                     {std::to_string(lines.size() - shown)});
    return out;
}

bool LVConversionReport::addUnfinished(const Unfinished& u) {
    if (u.empty()) return false;
    // A blank line separates this from whatever text the summary already has.
    if (!informativeText.empty()) informativeText += "\n\n";
    informativeText += u.text();
    // An alert already showing keeps its own buttons and check box; only the text grows, and false
    // tells the caller nothing else changed.
    if (showsAlert) return false;
    // Shown for what was not done only: the summary's own settings are left as they are.
    showsAlert = true;
    buttons = {Button::OK};
    suppressionTitle.clear();
    return true;
}
