#include "ui/shell/LVAppDefaults.hpp"

#include "convert/LVBitmapConverter.hpp"
#include "library/LVImportScreen.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "rename/LVBatchRenamer.hpp"
#include "ui/shell/LVPhotoSorting.hpp"

lvp::Dictionary LVAppDefaults::shellDefaults() {
    lvp::Dictionary d;
    d.set(kLVBoundsToGlyphsKey, false);
    d.set(kLVCompletionActionKey, 1);
    d.set(kLVUseNotificationCenterKey, true);
    d.set(kLVShouldAutorotateKey, true);
    d.set(kLVSortKindKey, 0);
    d.set(kLVSortDirectionKey, int(LVPhotoSorting::kAscending));
    d.set(kLVPhotoListScaleKey, 0.5);
    d.set(kLVPathBarIsHiddenKey, false);
    d.set(kLVShowMessageBeforeRemovingKey, true);
    d.set(kLVTreePanelWidthKey, 280.0);
    d.set(kLVInfoPanelWidthKey, 280.0);
    d.set(kLVInfoPanelIsVisibleKey, true);
    d.set(kLVTreePanelIsVisibleKey, true);
    d.set(kLVShowMessageAfterConvertingKey, true);
    d.set(kLVShowTipsOnLaunchKey, true);
    return d;
}

lvp::Dictionary LVAppDefaults::registrationDictionary() {
    lvp::Dictionary d = shellDefaults();
    auto merge = [&d](const lvp::Dictionary& more) {
        for (const auto& [key, value] : more) d.set(key, value);
    };
    merge(LVImportScreen::registeredDefaults());
    merge(LVBatchRenamer::defaultBatchRenamer().presets().userDefaultsDictionary());
    merge(LVBitmapConverter::userDefaultsDictionary());
    return d;
}

void LVAppDefaults::registerDefaults(lvp::UserDefaults& defaults) {
    defaults.registerDefaults(registrationDictionary());
}
