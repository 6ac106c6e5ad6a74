// The file dialogs' image name filters, matched against real file names as a dialog that takes
// patterns literally (case and all) would match them.
#include "ui/common/ImageFileFilters.hpp"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>
#include <algorithm>
#include <set>

namespace {

bool offered(const std::vector<std::string>& patterns, const char* fileName) {
    return std::any_of(patterns.begin(), patterns.end(), [&](const std::string& p) {
        const QRegularExpression glob(
            QRegularExpression::wildcardToRegularExpression(QString::fromStdString(p)));
        return glob.match(QString::fromUtf8(fileName)).hasMatch();
    });
}

// Every type the program decodes is offered, as cameras and phones name their files; nothing else.
TEST(ImageFileFilters, OfferEveryDecodableTypeInBothCases) {
    const std::vector<std::string> patterns = lv::ui::decodableImageNamePatterns();
    for (const char* name :
         {"IMG_0001.JPG", "holiday.jpeg", "DSC_0042.NEF", "_MG_1234.CR2", "IMG_1234.CR3",
          "P1000123.RW2", "DSCF0001.RAF", "photo.heic", "IMG_5678.HEIC", "x.avif", "scan.tif",
          "scan.TIFF", "logo.png", "anim.gif", "pic.webp", "old.bmp", "map.jp2"})
        EXPECT_TRUE(offered(patterns, name)) << name;
    for (const char* name : {"notes.txt", "report.pdf", "IMG_0001.JPG.xmp", "movie.mp4"})
        EXPECT_FALSE(offered(patterns, name)) << name;
    EXPECT_EQ(std::set<std::string>(patterns.begin(), patterns.end()).size(), patterns.size());
}

TEST(ImageFileFilters, NameFilterText) {
    EXPECT_EQ(lv::ui::imageNameFilter(QStringLiteral("Images"), {"*.png", "*.PNG"}),
              QStringLiteral("Images (*.png *.PNG)"));
    EXPECT_TRUE(lv::ui::imageNameFilter(QStringLiteral("Images"), {}).isEmpty());
    // Only the chosen types' extensions.
    const auto jpeg = lv::ui::imageNamePatterns({"public.jpeg"});
    EXPECT_TRUE(offered(jpeg, "a.JPG"));
    EXPECT_FALSE(offered(jpeg, "a.png"));
}

}  // namespace
