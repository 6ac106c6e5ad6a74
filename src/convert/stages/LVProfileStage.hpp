// LVProfileStage: what the three colour-profile kinds share — the installed ICC profiles, the
// list offered for the target colour model, the chosen profile (a file reference) opened on first
// use, and its name.
//
// A profile that cannot be used fails the stage (checkColorProfile) instead of leaving the
// pixels as they were.
//
// The chosen profile is the parameter `colorProfileURL` (a file path; absent means none: the
// stage then fails, and faces refuse to run it). Convert to Profile and Assign Profile offer the
// profiles of their target colour model; when that model changes they drop a chosen profile that
// does not fit it, so a profile restored from a preset or copied with a stage survives entering a
// chain of its model. Threads: the installed list is built once under a lock; the opened profile is
// cached under the stage's lock, so previews and conversions may ask at once. Ownership as
// LVConvertStage.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "convert/LVConvertStage.hpp"
#include "platform/color/ColorSpace.hpp"

class LVProfileStage : public LVConvertStage {
  public:
    // Every installed ICC profile (the freedesktop folders), read once per run; recomputed on the
    // next call while none is found.
    static std::vector<lvp::InstalledProfile> systemColorProfiles();
    // The modes of the rendering intent (0 default … 4 saturation) for the kinds' tables.
    static std::vector<LVParameterMode> renderingIntentModes();
    // The rows the profile stages share, at the index each stage gives them: the profile file,
    // the rendering intent and black point compensation.
    static LVStageParameter profileParameter(std::size_t index);
    static LVStageParameter renderingIntentParameter(std::size_t index);
    static LVStageParameter blackPointParameter(std::size_t index);

    // The profiles offered: visible ones sorted by description without regard to case.
    std::vector<lvp::InstalledProfile> colorProfiles() const;
    std::size_t numberOfProfiles() const { return colorProfiles().size(); }
    std::string profileNameAtIndex(std::size_t index) const;
    std::string profileURLAtIndex(std::size_t index) const;
    // Data colour space fits the stage (see filtersByTargetModel), description not empty, class
    // abstract, display, input or output.
    bool isProfileVisible(const lvp::InstalledProfile& profile) const;

    // What the profile pop-up offers: the standard spaces of the target model first (sRGB,
    // Display P3, Adobe RGB for RGB output), then the offered installed profiles; a label names
    // the file too where descriptions repeat ("Artifex Software sRGB ICC Profile (srgb.icc)").
    struct Choice {
        std::string label;
        std::string path;
    };
    std::vector<Choice> profileChoices() const;
    // The profile a new action of the convert view starts with: the sRGB file.
    void chooseDefaultProfile();

    // The chosen profile's path; empty when none is chosen: a profile action needs one.
    std::string colorProfileURL() const;
    void setColorProfileURL(std::optional<std::string> path);
    // The profile's description, else its file name without extension; "No profile" when it
    // cannot be opened.
    std::string colorProfileName() const;
    // The opened profile as a colour space, or nullptr.
    lvp::ColorSpaceRef colorProfile() const;
    // True when the profile can be used; otherwise false with the reason (no profile is chosen,
    // the file is missing or unreadable, or it is no ICC profile of a grey, RGB, CMYK or Lab
    // space). Running the stage fails the same way, so a conversion never goes on
    // without the colours asked for; faces check it before reading any photo.
    bool checkColorProfile(LVError* error = nullptr) const;

    void setTargetColorModel(std::int32_t model) override;

    // An ICC file holding one of the standard spaces (lvp::standardColorSpace: "srgb",
    // "display-p3", "adobe-rgb"), for a stage to point at: written once into the program's cache
    // folder. nullopt with the reason for another name or when it cannot be written.
    static std::optional<std::filesystem::path> standardProfileFile(std::string_view name,
                                                                    LVError* error = nullptr);

  protected:
    LVProfileStage(std::int32_t stageID, const LVParameterTable& table, int urlParameter,
                   bool filtersByTargetModel)
        : LVConvertStage(stageID, table),
          urlParameter_(urlParameter),
          filtersByTargetModel_(filtersByTargetModel) {}

    // Steps shared by Convert to Profile and Assign Profile: the profile name in the metadata.
    void writeProfileName(lvp::Dictionary& metadata) const;
    // True when `profile`'s data colour space suits the colour model `model` (0 gray … 3 Lab;
    // other models accept any).
    static bool fitsModel(const std::string& dataColorSpace, std::int32_t model);

  private:
    int urlParameter_;
    bool filtersByTargetModel_;
    mutable std::mutex lock_;
    mutable std::string openedPath_;
    mutable bool opened_ = false;
    mutable lvp::ColorSpaceRef profile_;
};
