// LVConversionReport: what the user is told when a conversion ends — the desktop notification,
// and the summary alert with its buttons — and what the answer to that alert changes.
//
// make() decides from the number of photos converted, the destination folder's display name,
// "ShowMessageAfterConverting" and the statistics' invitation (LVStatisticsManager, which it first
// tells about the converted photos). The desktop app shows the texts and reports the answer with
// finish(); the visit button opens the project's page (LVProductManager), "Show in Folder" the
// destination folder — the app does both, the report only records the consequences.
// Threads: main thread (it reads and writes the settings and the statistics).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "library/LVFile.hpp"
#include "operations/LVFileOperation.hpp"

class LVDefaults;
class LVStatisticsManager;

class LVConversionReport {
  public:
    enum class Button { OK, VisitProjectPage, ShowInFolder };

    // Notes the converted photos with `statistics`, then decides the report.
    // `losslessCount`: how many of them were converted losslessly (the items' results say).
    static LVConversionReport make(const LVFileArray& converted,
                                   const std::string& folderDisplayName, LVDefaults& defaults,
                                   LVStatisticsManager& statistics, std::size_t losslessCount = 0);
    // The same from the facts alone (no side effects).
    static LVConversionReport make(std::size_t convertedCount, const std::string& folderDisplayName,
                                   bool useNotificationCenter, bool showMessageAfterConverting,
                                   bool shouldAskToRateApp, std::size_t losslessCount = 0);

    std::size_t convertedCount = 0;
    std::size_t losslessCount = 0;
    bool deliversNotification = false;
    std::string notificationTitle;     // "Converting complete"
    std::string notificationSubtitle;  // "Successfully converted 3 images"
    bool showsAlert = false;
    bool asksToRate = false;  // the invitation was due when the report was made
    std::string
        messageText;  // "3 photos were converted." / "3 photos were converted (2 lossless)."
    std::string informativeText;
    std::vector<Button> buttons;   // default first
    std::string suppressionTitle;  // "Don't show again", initially unchecked

    static std::string titleOfButton(Button button);

    // The photos of a run that did not become outputs, each named with what became of it:
    // failed (with the reason), skipped (its name taken in the folder), or not processed (the run
    // stopped first). `verb` is "converted" or "copied".
    struct Unfinished {
        std::size_t failed = 0, skipped = 0, notProcessed = 0;
        std::string heading;             // "2 photos were not converted:" (empty when none)
        std::vector<std::string> lines;  // "empty.jpg: failed — The file is empty."
        bool empty() const { return failed + skipped + notProcessed == 0; }
        // The heading and the first `shown` lines, then "… and N more.".
        std::string text(std::size_t shown = 12) const;
    };
    static Unfinished unfinished(const std::vector<LVFileOperationItemResult>& results,
                                 std::string_view verb);
    // Adds `unfinished` to the informative text; any photo not done makes the alert show even
    // when the summary is switched off (true is returned then, the alert having only OK).
    bool addUnfinished(const Unfinished& unfinished);

    // Records the answer to the alert: the visit button marks the invitation followed when the
    // page did open (`pageOpened`; otherwise the invitation stays as it was); "OK" and "Show in
    // Folder" while it is due mark it declined when "Don't show again" was ticked;
    // "ShowMessageAfterConverting" becomes the opposite of the check box.
    void finish(Button pressed, bool dontShowAgain, LVDefaults& defaults,
                LVStatisticsManager& statistics, bool pageOpened = true) const;
};
