// The info panel with a real photo: preview from the decoding service, histogram, metadata.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTableWidget>
#include <fstream>

#include "../browser/UiTestSupport.hpp"
#include "library/LVImageService.hpp"
#include "operations/LVDefaults.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "ui/panels/LVFramedImageView.hpp"
#include "ui/panels/LVHistogramView.hpp"
#include "ui/panels/LVInfoPanel.hpp"

namespace {

using namespace lvuitest;

class InfoPanelTest : public ::testing::Test {
  protected:
    // Each test starts its own image service from the executable path set at build time.
    void SetUp() override {
        dir = scratchDir();
        LVImageService::Options options;
        options.executable = LV_IMAGESERVICE_PATH;
        service = std::make_unique<LVImageService>(options);
        panel = std::make_unique<LVInfoPanel>();
        panel->setImageService(service.get());
        panel->resize(300, 700);
        // The panel is shown so that isVisible() checks on its parts mean something.
        panel->show();
    }

    // Each helper scans column 0 of the table for the key and uses the first row that matches.
    bool hasRow(const QString& key) const {
        QTableWidget* table = panel->metadataTable();
        for (int row = 0; row < table->rowCount(); ++row)
            if (table->item(row, 0)->text() == key) return true;
        return false;
    }

    int rowOf(const QString& key) const {
        QTableWidget* table = panel->metadataTable();
        for (int row = 0; row < table->rowCount(); ++row)
            if (table->item(row, 0)->text() == key) return row;
        return -1;
    }

    // Returns an empty string when the key is missing, so a missing row and an empty value look
    // alike here; hasRow tells them apart.
    QString valueFor(const QString& key) const {
        QTableWidget* table = panel->metadataTable();
        for (int row = 0; row < table->rowCount(); ++row) {
            if (table->item(row, 0)->text() == key) return table->item(row, 1)->text();
        }
        return {};
    }

    fs::path dir;
    std::unique_ptr<LVImageService> service;
    std::unique_ptr<LVInfoPanel> panel;
};

TEST_F(InfoPanelTest, ShowsAPhotosPreviewHistogramAndMetadata) {
    EXPECT_EQ(panel->messageLabel()->text(), "No photo selected");
    EXPECT_EQ(panel->metadataTable()->rowCount(), 0);

    const fs::path photo = makePhoto(dir / "harbour.jpg", 1600, 1200, "#808080");
    // exiftool writes the maker and model into the JPEG in place, before the panel reads it.
    run("exiftool -overwrite_original -Make=Lumivorant -Model='Test Camera 1' '" + photo.string() +
        "'");
    QSignalSpy shown(panel.get(), &LVInfoPanel::previewShown);
    // The histogram arrives on its own signal, apart from the preview.
    QSignalSpy counted(panel->histogramView(), &LVHistogramView::histogramChanged);
    panel->setPreviewItem(loadedFile(photo));
    // A request id is held while the preview is loading and is cleared once the preview is shown.
    ASSERT_TRUE(panel->loadingUUID());
    ASSERT_TRUE(shown.wait(10000));
    EXPECT_FALSE(panel->loadingUUID());

    // A 1024-pixel preview, framed; the message is gone.
    EXPECT_EQ(panel->imageView()->image().width(), 1024);
    EXPECT_EQ(panel->imageView()->image().height(), 768);
    EXPECT_TRUE(panel->imageView()->isVisible());
    EXPECT_FALSE(panel->messageLabel()->isVisible());
    EXPECT_EQ(valueFor("File name"), "harbour.jpg");
    EXPECT_EQ(valueFor("Camera maker"), "Lumivorant");
    EXPECT_EQ(valueFor("Camera model"), "Test Camera 1");

    // A gray photo: the three histograms are one, all in one bin near the middle.
    ASSERT_TRUE(counted.count() > 0 || counted.wait(5000));
    const auto& histogram = panel->histogramView()->histogram();
    ASSERT_TRUE(histogram);
    EXPECT_EQ(histogram->channels()[0], histogram->channels()[2]);
    // The tolerance leaves room for a few pixels of the gray JPEG outside the main bin.
    EXPECT_NEAR(*std::max_element(histogram->channels()[1].begin(), histogram->channels()[1].end()),
                1.0, 0.01);

    // A null item puts the panel back to its empty state: the message, no image, an empty table.
    panel->setPreviewItem(nullptr);
    EXPECT_EQ(panel->messageLabel()->text(), "No photo selected");
    EXPECT_FALSE(panel->imageView()->isVisible());
    EXPECT_EQ(panel->metadataTable()->rowCount(), 0);
}

TEST_F(InfoPanelTest, ALatePreviewOfAnEarlierPhotoIsIgnored) {
    const LVFileRef first = loadedFile(makePhoto(dir / "first.jpg", 400, 300, "red"));
    const LVFileRef second = loadedFile(makePhoto(dir / "second.jpg", 300, 400, "blue"));
    QSignalSpy shown(panel.get(), &LVInfoPanel::previewShown);
    panel->setPreviewItem(first);
    // The second call comes before the first preview, so only the second photo should be shown.
    panel->setPreviewItem(second);
    ASSERT_TRUE(shown.wait(10000));
    QTest::qWait(200);  // time for a reply to the first request, were it still wanted
    EXPECT_EQ(shown.count(), 1);
    // 300 × 400 is the second photo's size, unscaled because it is under 1024.
    EXPECT_EQ(panel->imageView()->image().size(), QSize(300, 400));
    EXPECT_EQ(valueFor("File name"), "second.jpg");
}

TEST_F(InfoPanelTest, AnUnreadablePhotoSaysSoAndKeepsItsFacts) {
    const fs::path broken = dir / "broken.jpg";
    makePhoto(broken, 200, 200);
    // The file is loaded while it is still whole, then cut to 64 bytes, so its facts exist but its
    // pixels cannot be decoded.
    const LVFileRef file = loadedFile(broken);
    fs::resize_file(broken, 64);
    QSignalSpy shown(panel.get(), &LVInfoPanel::previewShown);
    panel->setPreviewItem(file);
    ASSERT_TRUE(shown.wait(10000));
    EXPECT_EQ(panel->messageLabel()->text(), "No photo preview");
    EXPECT_FALSE(panel->imageView()->isVisible());
    // The metadata rows still come from the file's facts when the preview fails.
    EXPECT_EQ(valueFor("File name"), "broken.jpg");
}

// The table lists what the photo has: a lens known only from the maker note, the position with
// a link to the map; "Show empty fields" brings back the rows without a value, and is kept.
TEST_F(InfoPanelTest, ShowsWhatThePhotoHasAndEmptyFieldsOnRequest) {
    // The panel reads this setting when it is built, so it is set first and the fixture's panel is
    // replaced.
    lvp::UserDefaults::standard().set(LVDefaultsKey::kInfoPanelShowsEmptyFields, lvp::Value(false));
    panel = std::make_unique<LVInfoPanel>();
    panel->setImageService(service.get());
    panel->resize(260, 700);
    panel->show();
    const fs::path photo = makePhoto(dir / "g9.jpg", 400, 300, "#406080");
    run("exiftool -q -overwrite_original -Make=Canon '-Model=Canon PowerShot G9' "
        "'-Artist=Jens Truebiger of the Harbour Photographers Collective, Hamburg' "
        "-GPSLatitude=53.5 -GPSLatitudeRef=N -GPSLongitude=9.99 -GPSLongitudeRef=E '" +
        photo.string() + "'");
    // An exiv2 command file writes Canon maker-note fields that exiftool was not asked to set
    // above.
    std::ofstream(dir / "lens.exiv2") << "set Exif.CanonCs.LensType Short 1\n"
                                         "set Exif.CanonSi.ISOSpeed Short 160\n";
    run("exiv2 -q -m '" + (dir / "lens.exiv2").string() + "' mo '" + photo.string() + "'");
    QSignalSpy shown(panel.get(), &LVInfoPanel::previewShown);
    panel->setPreviewItem(loadedFile(photo));
    ASSERT_TRUE(shown.wait(10000));

    EXPECT_EQ(valueFor("Camera lens model"), "Canon EF 50mm f/1.8");
    EXPECT_EQ(valueFor("ISO speed rating"), "ISO 100");
    // A field the photo lacks gets no row while empty fields are hidden.
    EXPECT_FALSE(hasRow("Exposure bias"));  // the photo does not say
    EXPECT_FALSE(hasRow("Rating"));
    // A long value is elided in the middle; the tooltip has all of it.
    QTableWidget* table = panel->metadataTable();
    EXPECT_EQ(table->textElideMode(), Qt::ElideMiddle);
    // The Owner row comes from the Artist tag written above.
    const int owner = rowOf("Owner");
    ASSERT_GE(owner, 0);
    EXPECT_EQ(table->item(owner, 1)->toolTip(),
              "Jens Truebiger of the Harbour Photographers Collective, Hamburg");
    // The position opens on OpenStreetMap.
    const int map = rowOf("Map");
    ASSERT_GE(map, 0);
    // The Map value is a label widget placed in the cell, not item text.
    auto* link = qobject_cast<QLabel*>(table->cellWidget(map, 1));
    ASSERT_TRUE(link);
    EXPECT_TRUE(link->openExternalLinks());
    // The link's tooltip holds the URL, with the latitude written to six decimals.
    EXPECT_TRUE(link->toolTip().startsWith("https://www.openstreetmap.org/?mlat=53.500000"));
    // The row count with empty fields hidden, for comparison after the switch is turned on and
    // off.
    const int shownRows = table->rowCount();

    // Checking the switch refills the table at once and stores the choice in the defaults.
    panel->showEmptyFieldsSwitch()->setChecked(true);
    EXPECT_TRUE(hasRow("Exposure bias"));
    EXPECT_EQ(valueFor("Exposure bias"), "Not defined");
    // With empty fields shown, each entry of the preview info gets a row.
    EXPECT_EQ(table->rowCount(), static_cast<int>(panel->previewInfo().count()));
    EXPECT_GT(table->rowCount(), shownRows);
    EXPECT_TRUE(lvp::UserDefaults::standard().boolValue(LVDefaultsKey::kInfoPanelShowsEmptyFields));
    // A new panel starts as the last one was left.
    LVInfoPanel next;
    EXPECT_TRUE(next.showEmptyFieldsSwitch()->isChecked());
    // Unchecking brings back the earlier row count and stores false.
    panel->showEmptyFieldsSwitch()->setChecked(false);
    EXPECT_EQ(table->rowCount(), shownRows);
    EXPECT_FALSE(
        lvp::UserDefaults::standard().boolValue(LVDefaultsKey::kInfoPanelShowsEmptyFields));
}

}  // namespace
