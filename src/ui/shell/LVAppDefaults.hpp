// The shell's settings: their keys and the registration of every registered default at start-up.
#pragma once

#include <string_view>

#include "platform/value/Value.hpp"

namespace lvp {
class UserDefaults;
}

inline constexpr std::string_view kLVBoundsToGlyphsKey = "BoundsToGlyphs";
inline constexpr std::string_view kLVCompletionActionKey = "CompletionAction";
inline constexpr std::string_view kLVUseNotificationCenterKey = "UseNotificationCenter";
inline constexpr std::string_view kLVShouldAutorotateKey = "ShouldAutorotate";
inline constexpr std::string_view kLVPhotoListScaleKey = "PhotoListScale";
inline constexpr std::string_view kLVPathBarIsHiddenKey = "PathBarIsHidden";
inline constexpr std::string_view kLVShowMessageBeforeRemovingKey =
    "ShowMessageBeforeRemovingPhotosFromList";
inline constexpr std::string_view kLVTreePanelWidthKey = "TreePanelWidth";
inline constexpr std::string_view kLVInfoPanelWidthKey = "InfoPanelWidth";
inline constexpr std::string_view kLVInfoPanelIsVisibleKey = "InfoPanelIsVisible";
inline constexpr std::string_view kLVTreePanelIsVisibleKey = "TreePanelIsVisible";
inline constexpr std::string_view kLVShowMessageAfterConvertingKey = "ShowMessageAfterConverting";
inline constexpr std::string_view kLVShowTipsOnLaunchKey = "ShowTipsOnLaunch";
inline constexpr std::string_view kLVLastFolderExportedKey = "LastFolderExported";
inline constexpr std::string_view kLVMainWindowLaunchMoreThanOnceKey =
    "MainWindowLaunchMoreThanOnce";

class LVAppDefaults {
  public:
    // The shell's own registered defaults (the rows it owns of the settings table).
    static lvp::Dictionary shellDefaults();
    // Everything registered at start-up: the shell's, the import screen's, the renamer's and the
    // converter's, later entries replacing earlier ones with the same key.
    static lvp::Dictionary registrationDictionary();
    // Registers registrationDictionary() with `defaults`.
    static void registerDefaults(lvp::UserDefaults& defaults);

    LVAppDefaults() = delete;
};
