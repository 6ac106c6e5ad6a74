// LVConvertSetCopyrightAndOwner ("Set Copyright and Owner", identifier 31): writes a copyright
// notice and an owner name into the IPTC, PNG, TIFF and EXIF-aux dictionaries.
//
// Parameters: copyright (default "All rights reserved", localised) and owner (default the full
// name of the user account); both archived only when present, absent values write "". Not
// resettable. Threads and ownership as LVConvertStage.
#pragma once

#include <optional>
#include <string>

#include "convert/LVConvertStage.hpp"

class LVConvertSetCopyrightAndOwner final : public LVConvertStage {
  public:
    static constexpr std::int32_t kStageID = 31;
    enum Parameter { kCopyright, kOwner };
    static const LVParameterTable& parameterTable();

    LVConvertSetCopyrightAndOwner() : LVConvertStage(kStageID, parameterTable()) {}

    std::optional<std::string> copyright() const { return string(kCopyright); }
    void setCopyright(std::optional<std::string> v) {
        setParameter(kCopyright, v ? lvp::Value(*v) : lvp::Value());
    }
    std::optional<std::string> owner() const { return string(kOwner); }
    void setOwner(std::optional<std::string> v) {
        setParameter(kOwner, v ? lvp::Value(*v) : lvp::Value());
    }

    // The full name of the user running the program (the account's GECOS name, else its login
    // name), or "".
    static std::string userFullName();

    bool convertBitmap(LVBitmap& bitmap, lvp::Dictionary& metadata, const LVConvertItem* file,
                       LVError* error) override;
};
