#include "ui/convert/LVFormatControls.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QSlider>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <cmath>
#include <functional>
#include <vector>

#include "convert/LVBitmapConverter.hpp"
#include "convert/LVConvertOutput.hpp"
#include "platform/foundation/UndoManager.hpp"
#include "ui/common/NotificationBridge.hpp"
#include "util/Localization.hpp"

namespace lv::ui {
namespace {

QString localizedQ(const char* english) {
    return QString::fromStdString(lv::localized(english));
}

struct FormatInfo {
    std::int32_t format;
    const char* title;
    bool quality;
    std::vector<std::int32_t> models;
    std::vector<std::int32_t> depths;
    bool alpha;
    bool compression;
};

// What each format can store (docs/output-formats.md).
const std::vector<FormatInfo>& formats() {
    static const std::vector<FormatInfo> table = {
        {LVImageFormatJPEG,
         "JPEG",
         true,
         {LVColorModelRGB, LVColorModelGray, LVColorModelCMYK},
         {},
         false,
         false},
        {LVImageFormatJPEG2000,
         "JPEG 2000",
         true,
         {LVColorModelRGB, LVColorModelGray},
         {LVColorDepth8, LVColorDepth16},
         true,
         false},
        {LVImageFormatPNG,
         "PNG",
         false,
         {LVColorModelRGB, LVColorModelGray},
         {LVColorDepth8, LVColorDepth16},
         true,
         false},
        {LVImageFormatTIFF,
         "TIFF",
         false,
         {LVColorModelRGB, LVColorModelGray, LVColorModelCMYK, LVColorModelLab},
         {LVColorDepth8, LVColorDepth16, LVColorDepth32},
         true,
         true},
        {LVImageFormatGIF, "GIF", false, {}, {}, true, false},
        {LVImageFormatBMP, "BMP", false, {}, {}, true, false},
        {LVImageFormatPDF, "PDF", false, {}, {}, false, false},
    };
    return table;
}

QString modelTitle(std::int32_t model) {
    switch (model) {
        case LVColorModelGray:
            return localizedQ("Grayscale");
        case LVColorModelCMYK:
            return localizedQ("CMYK");
        case LVColorModelLab:
            return localizedQ("Lab");
        default:
            return localizedQ("RGB");
    }
}

QString depthTitle(std::int32_t depth) {
    switch (depth) {
        case LVColorDepth16:
            return localizedQ("16 bits per channel");
        case LVColorDepth32:
            return localizedQ("32 bits per channel (float)");
        default:
            return localizedQ("8 bits per channel");
    }
}

// "TIFF 16-bit Grayscale": the format with the depth and model where they are not the usual.
std::string outputKind(const LVConvertOutputSettings& settings) {
    std::string kind = "?";
    for (const FormatInfo& f : formats())
        if (f.format == settings.format) kind = f.title;
    if (settings.colorDepth == LVColorDepth16)
        (kind += ' ') += lv::localized("16-bit");
    else if (settings.colorDepth == LVColorDepth32)
        (kind += ' ') += lv::localized("32-bit");
    if (settings.colorModel != LVColorModelRGB)
        (kind += ' ') += modelTitle(settings.colorModel).toStdString();
    return kind;
}

}  // namespace

QString LVFormatControls::extraOutputLine(const LVConvertOutput& output) {
    return QString::fromStdString(
        lv::formatText(lv::localized("Also writes: %@ as “%@”"),
                       {outputKind(output.settings), output.relativePathForStem("*")}));
}

LVFormatControls::LVFormatControls(LVBitmapConverter& converter, QWidget* parent)
    : QWidget(parent), converter_(converter) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* top = new QFormLayout;
    format_ = new QComboBox(this);
    format_->setObjectName(QStringLiteral("format"));
    for (const FormatInfo& f : formats()) format_->addItem(QString::fromLatin1(f.title), f.format);
    top->addRow(localizedQ("Format:"), format_);
    layout->addLayout(top);
    extras_ = new QLabel(this);
    extras_->setObjectName(QStringLiteral("extraOutputs"));
    extras_->setWordWrap(true);
    extras_->setEnabled(false);  // read-only: the preset's outputs are not edited here
    layout->addWidget(extras_);
    panels_ = new QStackedWidget(this);
    for (const FormatInfo& f : formats()) panels_->addWidget(makePanel(f.format));
    panels_->addWidget(new QWidget(panels_));  // formats outside the table: nothing
    layout->addWidget(panels_);

    connect(format_, &QComboBox::activated, this,
            [this](int row) { chooseFormat(format_->itemData(row).toInt()); });
    observeNotification(this, std::string(kLVBitmapConverterDidChangeSettings), &converter_,
                        [this](const lvp::Notification&) { refresh(); });
    refresh();
}

QWidget* LVFormatControls::currentPanel() const {
    QWidget* page = panels_->currentWidget();
    return panels_->currentIndex() == panels_->count() - 1 ? nullptr : page;
}

void LVFormatControls::chooseFormat(std::int32_t format) {
    if (format == converter_.imageFormat()) return;
    lvp::UndoGroup group(converter_.undoManager(), lv::localized("Change Format"));
    converter_.setImageFormat(format);
    converter_.setImageColorModel(LVColorModelRGB);
    converter_.setImageColorDepth(LVColorDepth8);
    converter_.setImageHasAlpha(false);
    converter_.setImageQuality(0.8);
    converter_.setImageTIFFCompression(LVTIFFCompressionNone);
    if (format == LVImageFormatPNG || format == LVImageFormatTIFF)
        converter_.setImageHasAlpha(true);
}

QWidget* LVFormatControls::makePanel(std::int32_t format) {
    auto* panel = new QWidget(panels_);
    auto* form = new QFormLayout(panel);
    form->setContentsMargins(0, 0, 0, 0);
    const FormatInfo* info = nullptr;
    for (const FormatInfo& f : formats())
        if (f.format == format) info = &f;
    if (!info) return panel;

    std::vector<std::function<void()>> refreshers;
    if (info->quality) {
        auto* quality = new QSlider(Qt::Horizontal, panel);
        quality->setObjectName(QStringLiteral("quality"));
        quality->setRange(0, 100);
        auto* value = new QLabel(panel);
        value->setObjectName(QStringLiteral("qualityValue"));
        auto* row = new QWidget(panel);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(quality, 1);
        h->addWidget(value);
        form->addRow(localizedQ("Quality:"), row);
        connect(quality, &QSlider::sliderPressed, this,
                [this] { converter_.undoManager().beginUndoGrouping(); });
        connect(quality, &QSlider::sliderReleased, this,
                [this] { converter_.undoManager().endUndoGrouping(); });
        connect(quality, &QSlider::valueChanged, this, [this, value](int v) {
            value->setText(QString::number(v));
            if (!refreshing_) converter_.setImageQuality(v / 100.0);
        });
    }
    if (info->compression) {
        auto* compression = new QComboBox(panel);
        compression->setObjectName(QStringLiteral("TIFFCompression"));
        compression->addItem(localizedQ("None"), LVTIFFCompressionNone);
        compression->addItem(localizedQ("LZW"), LVTIFFCompressionLZW);
        compression->addItem(localizedQ("PackBits"), LVTIFFCompressionPackBits);
        form->addRow(localizedQ("Compression:"), compression);
        connect(compression, &QComboBox::activated, this, [this, compression](int row) {
            converter_.setImageTIFFCompression(compression->itemData(row).toInt());
        });
    }
    if (info->models.size() > 1) {
        auto* model = new QComboBox(panel);
        model->setObjectName(QStringLiteral("colorModel"));
        for (std::int32_t m : info->models) model->addItem(modelTitle(m), m);
        form->addRow(localizedQ("Color model:"), model);
        connect(model, &QComboBox::activated, this, [this, model](int row) {
            converter_.setImageColorModel(model->itemData(row).toInt());
        });
    }
    if (info->depths.size() > 1) {
        auto* depth = new QComboBox(panel);
        depth->setObjectName(QStringLiteral("colorDepth"));
        for (std::int32_t d : info->depths) depth->addItem(depthTitle(d), d);
        form->addRow(localizedQ("Depth:"), depth);
        connect(depth, &QComboBox::activated, this, [this, depth](int row) {
            converter_.setImageColorDepth(depth->itemData(row).toInt());
        });
    }
    if (info->alpha) {
        auto* alpha = new QCheckBox(localizedQ("Keep transparency"), panel);
        alpha->setObjectName(QStringLiteral("hasAlpha"));
        form->addRow(QString(), alpha);
        connect(alpha, &QCheckBox::clicked, this,
                [this](bool on) { converter_.setImageHasAlpha(on); });
    }
    if (form->rowCount() == 0)
        form->addRow(new QLabel(localizedQ("No options for this format."), panel));
    return panel;
}

void LVFormatControls::refresh() {
    refreshing_ = true;
    QStringList lines;
    for (const LVConvertOutput& output : converter_.additionalOutputs())
        lines << extraOutputLine(output);
    extras_->setText(lines.join(QLatin1Char('\n')));
    extras_->setVisible(!lines.isEmpty());
    const std::int32_t format = converter_.imageFormat();
    const int row = format_->findData(format);
    format_->setCurrentIndex(row);
    panels_->setCurrentIndex(row >= 0 ? row : panels_->count() - 1);
    // The stack takes the height of the panel shown, not of the tallest one.
    for (int i = 0; i < panels_->count(); ++i)
        panels_->widget(i)->setSizePolicy(QSizePolicy::Preferred, i == panels_->currentIndex()
                                                                      ? QSizePolicy::Preferred
                                                                      : QSizePolicy::Ignored);
    panels_->adjustSize();
    if (QWidget* panel = currentPanel()) {
        if (auto* q = panel->findChild<QSlider*>(QStringLiteral("quality"))) {
            const QSignalBlocker b(q);
            q->setValue(int(std::lround(converter_.imageQuality() * 100)));
            if (auto* label = panel->findChild<QLabel*>(QStringLiteral("qualityValue")))
                label->setText(QString::number(q->value()));
        }
        auto select = [](QComboBox* box, int value) {
            if (box) box->setCurrentIndex(box->findData(value));
        };
        select(panel->findChild<QComboBox*>(QStringLiteral("TIFFCompression")),
               converter_.imageTIFFCompression());
        select(panel->findChild<QComboBox*>(QStringLiteral("colorModel")),
               converter_.imageColorModel());
        select(panel->findChild<QComboBox*>(QStringLiteral("colorDepth")),
               converter_.imageColorDepth());
        if (auto* a = panel->findChild<QCheckBox*>(QStringLiteral("hasAlpha")))
            a->setChecked(converter_.imageHasAlpha());
    }
    refreshing_ = false;
}

}  // namespace lv::ui
