// One capture date for a photo wherever it is read: the photo list's metadata snapshot (filters,
// date groups), the rename items of the command line ({date}) and the date actions.
#include <gtest/gtest.h>

#include "OperationsTestSupport.hpp"
#include "bitmap/LVBitmap.hpp"
#include "convert/stages/LVConvertShiftCaptureDate.hpp"
#include "library/LVFileInfo.hpp"
#include "platform/imageio/ImageSource.hpp"
#include "platform/imageio/PropertyKeys.hpp"
#include "rename/LVBatchRenameFileItem.hpp"
#include "util/Dates.hpp"

namespace {

namespace prop = lvp::prop;
using lvp::Dictionary;
using lvp::Value;

// A scanned print: IPTC says when the picture was taken (2009), EXIF says when it was scanned and
// last saved (2023). Written as a real JPEG, then read back by each reader.
TEST(CaptureDateReaders, AgreeOnAScannedPhoto) {
    const auto path = lvtest::scratchDir() / "scan.jpg";
    lvp::PixelBuffer buffer = lvp::PixelBuffer::allocate(16, 16, 24, true);
    lvp::ImageFormat format;
    format.bitsPerComponent = 8;
    format.bitsPerPixel = 24;
    format.colorSpace = lvp::ColorSpace::sRGB();
    const Dictionary properties{
        {std::string(prop::kIPTCDictionary),
         Value(Dictionary{{std::string(prop::iptc::kDateCreated), "2009-05-06"},
                          {std::string(prop::iptc::kTimeCreated), "07:08:09"}})},
        {std::string(prop::kExifDictionary),
         Value(Dictionary{{std::string(prop::exif::kDateTimeDigitized), "2023:03:04 09:00:00"}})},
        {std::string(prop::kTIFFDictionary),
         Value(Dictionary{{std::string(prop::tiff::kDateTime), "2023:03:04 10:00:00"}})},
    };
    ASSERT_TRUE(lvp::ImageDestination::write(path, lvp::ImageType::kJPEG, buffer.view(), format,
                                             properties));
    const std::optional<lvp::Date> taken = lv::dateFromExifString("2009:05:06 07:08:09");

    LVFileInfo info(1);
    ASSERT_TRUE(info.reloadAllProperties(path));
    ASSERT_TRUE(info.values()->dateTimeOriginal);
    EXPECT_EQ(lv::exifString(*info.values()->dateTimeOriginal), lv::exifString(*taken));

    const LVBatchRenameFileItem item(path);
    ASSERT_TRUE(item.browserItemDate());
    EXPECT_EQ(lv::exifString(*item.browserItemDate()), lv::exifString(*taken));

    // Shift Capture Date moves the date the others read, not the scan's.
    auto source = lvp::ImageSource::createWithPath(path);
    ASSERT_TRUE(source);
    std::optional<Dictionary> metadata = source->properties(0);
    ASSERT_TRUE(metadata);
    LVConvertShiftCaptureDate shift;
    shift.setAmount(LVConvertShiftCaptureDate::kDays, 1);
    LVBitmap bitmap;
    ASSERT_TRUE(shift.convertBitmap(bitmap, *metadata, nullptr, nullptr));
    const Value* original =
        metadata->find(prop::kExifDictionary)->dictionary()->find(prop::exif::kDateTimeOriginal);
    ASSERT_TRUE(original);
    EXPECT_EQ(original->stringOr(""), "2009:05:07 07:08:09");
}

}  // namespace
