// A small program that shows the convert view with several actions (exposure, curves, a text
// watermark, scaling) on a photo, for screenshots under Xvfb:
//   convert_view_demo PHOTO… [--before-after] [--collapse] [--picker] [--metadata] [--outputs]
//                            [--editors] [--watermark] [--focus-curves]
// --picker adds a Watermark Image action and opens its picture grid; --metadata keeps all
// metadata except a few groups, so the checklist shows; --outputs adds two further outputs;
// --editors shows a Scale to width and height, a Crop and the watermark actions instead;
// --watermark a Scale to a long edge of 2048 and a long text at 8 % bottom right, written as WebP
// (the text fitted inside the photo, the file size estimated at the output's resolution);
// --focus-curves gives the curves graph the keyboard, its second point chosen (the focus frame).
// Presets are kept in a scratch folder under /tmp so the user's own are not touched.
#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>
#include <filesystem>
#include <string>

#include "SourceDir.hpp"
#include "convert/LVBitmapConverter.hpp"
#include "convert/LVConvertOutput.hpp"
#include "convert/LVConvertPresetStore.hpp"
#include "convert/stages/LVConvertCurves.hpp"
#include "convert/stages/LVConvertExposure.hpp"
#include "convert/stages/LVConvertScale.hpp"
#include "convert/stages/LVConvertWatermarkText.hpp"
#include "convert/stages/LVWatermarkTextPattern.hpp"
#include "platform/foundation/UndoManager.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/imageio/MetadataPolicy.hpp"
#include "ui/common/QtMainQueue.hpp"
#include "ui/convert/LVConvertView.hpp"
#include "ui/convert/LVCurvesView.hpp"
#include "ui/convert/LVImagePicker.hpp"
#include "ui/convert/LVPreviewPane.hpp"
#include "util/LVPathManager.hpp"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    lv::ui::driveMainQueueFromQt();
    LVFileArray items;
    bool beforeAfter = false, collapse = false, picker = false, metadata = false, outputs = false,
         editors = false, watermark = false, focusCurves = false;
    std::uint64_t id = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--before-after")
            beforeAfter = true;
        else if (arg == "--collapse")
            collapse = true;
        else if (arg == "--picker")
            picker = true;
        else if (arg == "--metadata")
            metadata = true;
        else if (arg == "--outputs")
            outputs = true;
        else if (arg == "--editors")
            editors = true;
        else if (arg == "--watermark")
            watermark = true;
        else if (arg == "--focus-curves")
            focusCurves = true;
        else
            items.push_back(LVFile::fileWithID(id++, std::filesystem::absolute(arg).string()));
    }

    const std::filesystem::path root = "/tmp/lumivorant-convert-demo";
    LVPathManager paths(root / "data", root / "config", root / "cache",
                        std::filesystem::path(LV_SOURCE_DIR) / "resources");
    lvp::UserDefaults defaults(root / "config" / "settings.plist");
    defaults.registerDefaults(LVBitmapConverter::userDefaultsDictionary());
    LVConvertPresetStore presets(paths, defaults);
    presets.loadPresetsFromUserDefaults();

    LVBitmapConverter converter;
    if (editors) {
        auto scale = std::make_shared<LVConvertScale>();
        scale->setScaleMode(5);
        scale->setScaleToEdge(1600);
        scale->setScaleToEdge2(1200);
        scale->setEnlarges(false);
        converter.addStage(scale);
        converter.addStage(LVConvertStage::convertStageWithID(1));   // Crop
        converter.addStage(LVConvertStage::convertStageWithID(14));  // Watermark Text
        converter.addStage(LVConvertStage::convertStageWithID(15));  // Watermark Image
        converter.addStage(LVConvertStage::convertStageWithID(37));  // Watermark Rectangle
    }
    auto exposure = std::make_shared<LVConvertExposure>();
    exposure->setParameter(LVConvertExposure::kExposure, lvp::Value(1.2));
    auto curves = std::make_shared<LVConvertCurves>();
    curves->setPoints(LVConvertCurves::kPointsA, {{0, 0}, {70, 45}, {180, 215}, {255, 255}});
    if (watermark) {
        converter.chooseImageFormat(LVImageFormatWebP);
        auto scale = std::make_shared<LVConvertScale>();
        scale->setScaleMode(1);
        scale->setScaleToEdge(2048);
        scale->setEnlarges(false);
        converter.addStage(scale);
        auto text = std::make_shared<LVConvertWatermarkText>();
        std::string reason;
        if (auto tokens = LVWatermarkTextPattern::parse(
                "© {date:yyyy} {folder} · {filename} · a long line of credits", &reason))
            text->setParameter(LVConvertWatermarkText::kTokens, *tokens);
        text->setParameter(LVConvertWatermarkText::kFontSizeMethod, lvp::Value(4));
        text->setParameter(LVConvertWatermarkText::kFontSizeInPercent, lvp::Value(8.0));
        text->setParameter(LVConvertWatermarkText::kTextPositionMask, lvp::Value(10));
        converter.addStage(text);
    } else if (!editors) {
        converter.addStage(exposure);
        converter.addStage(curves);
        converter.addStage(LVConvertStage::convertStageWithID(14));  // Watermark Text
        converter.addStage(std::make_shared<LVConvertScale>());
    }
    if (picker) {
        for (std::size_t i = 0; i < converter.numberOfStages(); ++i)
            converter.stageAtIndex(i)->setExpanded(false);
        converter.addStage(LVConvertStage::convertStageWithID(15));  // Watermark Image
    }
    if (metadata)
        converter.setMetadataPolicy({static_cast<std::uint32_t>(lvp::MetadataGroup::Location) |
                                     static_cast<std::uint32_t>(lvp::MetadataGroup::MakerNotes) |
                                     static_cast<std::uint32_t>(lvp::MetadataGroup::Author)});
    if (collapse) {
        converter.stageAtIndex(0)->setExpanded(false);
        converter.stageAtIndex(2)->setExpanded(false);
    }
    if (outputs) {
        LVConvertOutput print, web;
        print.settings.format = LVImageFormatTIFF;
        print.settings.colorDepth = LVColorDepth16;
        print.subfolder = "print";
        web.suffix = "-web";
        converter.setAdditionalOutputs({print, web});
    }
    converter.undoManager().removeAllActions();

    lv::ui::LVConvertView view(items, converter, presets, nullptr);
    view.setWindowTitle(view.titleForWindow());
    view.previewPane()->setShowsBeforeAfter(beforeAfter);
    // Within the screen at any scale (QT_SCALE_FACTOR=2 halves the room).
    view.resize(view.screen()->availableSize().boundedTo(QSize(1500, 950)));
    view.move(0, 0);
    view.show();
    QObject::connect(&view, &lv::ui::LVConvertView::goBack, &app, &QApplication::quit);
    if (picker)
        QTimer::singleShot(1500, &view, [&view] {
            if (auto* p = view.findChild<lv::ui::LVImagePicker*>()) p->showGrid();
        });
    if (focusCurves)
        QTimer::singleShot(1500, &view, [&view] {
            auto* graph = view.findChild<lv::ui::LVCurvesView*>();
            if (!graph) return;
            graph->setFocus(Qt::TabFocusReason);
            QKeyEvent next(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
            QApplication::sendEvent(graph, &next);
        });
    return app.exec();
}
