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
    r.showsAlert = showMessageAfterConverting || shouldAskToRateApp;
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
    r.buttons.push_back(Button::OK);
    if (shouldAskToRateApp && n > 0) r.buttons.push_back(Button::VisitProjectPage);
    if (n > 0) r.buttons.push_back(Button::ShowInFolder);
    r.suppressionTitle = lv::localized("Don’t show again");
    return r;
}

LVConversionReport LVConversionReport::make(const LVFileArray& converted,
                                            const std::string& folderDisplayName,
                                            LVDefaults& defaults, LVStatisticsManager& statistics,
                                            std::size_t losslessCount) {
    statistics.noteItemsWereConverted(converted);
    return make(converted.size(), folderDisplayName, defaults.useNotificationCenter(),
                defaults.showMessageAfterConverting(), statistics.shouldAskToRateApp(),
                losslessCount);
}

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
    if (pressed == Button::VisitProjectPage) {
        if (pageOpened) statistics.setAppRateClicked(true);
    } else if (statistics.shouldAskToRateApp())
        statistics.setAppRateIgnored(dontShowAgain);
    defaults.set(LVDefaultsKey::kShowMessageAfterConverting, lvp::Value(!dontShowAgain));
}
