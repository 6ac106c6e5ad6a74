/*
 * Builds the output format pop-up, the options panel for each format and the read-only lines about
 * extra outputs and notes, and keeps them in step with the converter. The constructor adds one
 * pop-up item and one stacked panel per entry of lvp::outputFormats(), in the same order, plus an
 * empty last page, so a pop-up row is also the panel's page index. Every user edit goes to a
 * converter setter, and the converter's settings notification calls refresh(), which reads every
 * value back into the widgets. refresh() finds a panel's controls again by object name, so the
 * names given in makePanel and looked up in refresh must stay the same.
 */
#include "ui/convert/LVFormatControls.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QSlider>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <cmath>
#include <vector>

#include "convert/LVBitmapConverter.hpp"
#include "convert/LVConvertOutput.hpp"
#include "platform/foundation/UndoManager.hpp"
#include "platform/imageio/OutputFormats.hpp"
#include "ui/common/NotificationBridge.hpp"
#include "util/Localization.hpp"

namespace lv::ui {
namespace {

// Looks up the translation of the English text and returns it as a QString.
QString localizedQ(const char* english) {
    return QString::fromStdString(lv::localized(english));
}

// The models and depths a format's row stores, in the order the menus show them.
// The photo's own comes first: what a conversion keeps by default.
std::vector<std::int32_t> modelsOf(const lvp::OutputFormat& f) {
    // "As the photo" is always the first entry, so a format that stores RGB alone gets a two-entry
    // list, which makePanel treats as offering no choice.
    std::vector<std::int32_t> out{LVColorModelOriginal};
    if (f.stores(lvp::OutputModel::kRGB)) out.push_back(LVColorModelRGB);
    if (f.stores(lvp::OutputModel::kGray)) out.push_back(LVColorModelGray);
    if (f.stores(lvp::OutputModel::kCMYK)) out.push_back(LVColorModelCMYK);
    if (f.stores(lvp::OutputModel::kLab)) out.push_back(LVColorModelLab);
    return out;
}

std::vector<std::int32_t> depthsOf(const lvp::OutputFormat& f) {
    // The row's depths are bit flags; each flag that is set adds its depth, after the original
    // depth.
    std::vector<std::int32_t> out{LVColorDepthOriginal};
    if (f.depths & lvp::OutputDepth::k8) out.push_back(LVColorDepth8);
    if (f.depths & lvp::OutputDepth::k16) out.push_back(LVColorDepth16);
    if (f.depths & lvp::OutputDepth::k32) out.push_back(LVColorDepth32);
    return out;
}

QString modelTitle(std::int32_t model) {
    switch (model) {
        case LVColorModelOriginal:
            return localizedQ("As the photo");
        case LVColorModelGray:
            return localizedQ("Grayscale");
        case LVColorModelCMYK:
            return localizedQ("CMYK");
        case LVColorModelLab:
            return localizedQ("Lab");
        // Any value not listed, LVColorModelRGB included, is shown as RGB.
        default:
            return localizedQ("RGB");
    }
}

// `highBits`: what the format stores for a 16-bit request (10 for AVIF and HEIC).
QString depthTitle(std::int32_t depth, int highBits = 16) {
    switch (depth) {
        case LVColorDepthOriginal:
            return localizedQ("As the photo");
        case LVColorDepth16:
            // With highBits 10 a 16-bit request reads "10 bits per channel".
            return highBits == 16
                       ? localizedQ("16 bits per channel")
                       : QString::fromStdString(lv::formatText(lv::localized("%@ bits per channel"),
                                                               {std::to_string(highBits)}));
        case LVColorDepth32:
            return localizedQ("32 bits per channel (float)");
        // Any value not listed, LVColorDepth8 included, is shown as 8 bits.
        default:
            return localizedQ("8 bits per channel");
    }
}

// "TIFF 16-bit Grayscale": the format with the depth and model where they are not the usual.
std::string outputKind(const LVConvertOutputSettings& settings) {
    const lvp::OutputFormat* f = settings.formatInfo();
    // An output whose format number has no table entry is shown as "?".
    std::string kind = f ? std::string(f->name) : "?";
    // "lossless" is added only where the format offers it, so a lossless flag stored for a format
    // without that option is not shown.
    if (settings.lossless && settings.offersLossless()) (kind += ' ') += lv::localized("lossless");
    if (settings.colorDepth == LVColorDepth16)
        (kind += ' ') += lv::localized("16-bit");
    else if (settings.colorDepth == LVColorDepth32)
        (kind += ' ') += lv::localized("32-bit");
    // RGB and the photo's own model count as usual and add nothing; for TIFF, 16-bit, Gray the
    // result is "TIFF 16-bit Grayscale".
    if (settings.colorModel != LVColorModelRGB && settings.colorModel != LVColorModelOriginal)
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
    for (const lvp::OutputFormat& f : lvp::outputFormats())
        format_->addItem(QString::fromUtf8(f.name.data(), int(f.name.size())), f.number);
    top->addRow(localizedQ("Format:"), format_);
    layout->addLayout(top);
    extras_ = new QLabel(this);
    extras_->setObjectName(QStringLiteral("extraOutputs"));
    extras_->setWordWrap(true);
    extras_->setEnabled(false);  // read-only: the preset's outputs are not edited here
    layout->addWidget(extras_);
    panels_ = new QStackedWidget(this);
    // Panels are added in the same order as the pop-up items, so row i of the pop-up shows page i.
    for (const lvp::OutputFormat& f : lvp::outputFormats()) panels_->addWidget(makePanel(f));
    panels_->addWidget(new QWidget(panels_));  // formats outside the table: nothing
    layout->addWidget(panels_);
    notes_ = new QLabel(this);
    notes_->setObjectName(QStringLiteral("formatNotes"));
    notes_->setWordWrap(true);
    layout->addWidget(notes_);

    // activated fires only for a user's choice, not for setCurrentIndex, so refresh() setting the
    // row does not call chooseFormat again.
    connect(format_, &QComboBox::activated, this,
            [this](int row) { chooseFormat(format_->itemData(row).toInt()); });
    // Every settings change, whether made here, by undo or by a preset, reloads all the controls.
    observeNotification(this, std::string(kLVBitmapConverterDidChangeSettings), &converter_,
                        [this](const lvp::Notification&) { refresh(); });
    // Fills the controls from the converter's current settings before the first notification
    // arrives.
    refresh();
}

QWidget* LVFormatControls::currentPanel() const {
    QWidget* page = panels_->currentWidget();
    // The last page is the empty placeholder for formats outside the table, reported as no panel.
    return panels_->currentIndex() == panels_->count() - 1 ? nullptr : page;
}

void LVFormatControls::chooseFormat(std::int32_t format) {
    // The panel is not switched here; refresh() does it when the converter announces the change.
    converter_.chooseImageFormat(format);
}

QWidget* LVFormatControls::makePanel(const lvp::OutputFormat& info) {
    auto* panel = new QWidget(panels_);
    auto* form = new QFormLayout(panel);
    form->setContentsMargins(0, 0, 0, 0);

    // Each control is added only where the format's row has the option, so panels differ in their
    // rows.
    if (info.quality) {
        auto* quality = new QSlider(Qt::Horizontal, panel);
        quality->setObjectName(QStringLiteral("quality"));
        quality->setAccessibleName(localizedQ("Quality"));
        // The slider's 0 to 100 maps to the converter's quality 0.0 to 1.0.
        quality->setRange(0, 100);
        auto* value = new QLabel(panel);
        value->setObjectName(QStringLiteral("qualityValue"));
        auto* row = new QWidget(panel);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(quality, 1);
        h->addWidget(value);
        form->addRow(localizedQ("Quality:"), row);
        // Press and release bracket a drag in one undo group, so the many value changes of one
        // drag undo as one step.
        connect(quality, &QSlider::sliderPressed, this,
                [this] { converter_.undoManager().beginUndoGrouping(); });
        connect(quality, &QSlider::sliderReleased, this,
                [this] { converter_.undoManager().endUndoGrouping(); });
        // The number label always follows the slider, but the converter is written only when the
        // change does not come from refresh().
        connect(quality, &QSlider::valueChanged, this, [this, value](int v) {
            value->setText(QString::number(v));
            if (!refreshing_) {
                lvp::UndoGroup group(converter_.undoManager(), lv::localized("Change Quality"));
                // A value of 75 sets quality 0.75, and the quality is also marked as asked for.
                converter_.setImageQuality(v / 100.0);
                converter_.setImageQualityAsked(true);
            }
        });
    }
    if (info.hasLosslessOption()) {
        auto* lossless = new QCheckBox(localizedQ("Lossless"), panel);
        lossless->setObjectName(QStringLiteral("lossless"));
        lossless->setToolTip(
            localizedQ("Every pixel is stored exactly; a JPEG written as JPEG XL "
                       "keeps its coded data and can be restored."));
        // An empty label puts the checkbox in the field column, under the other controls.
        form->addRow(QString(), lossless);
        // clicked, unlike toggled, is not sent by setChecked, so refresh() does not write the
        // value back.
        connect(lossless, &QCheckBox::clicked, this,
                [this](bool on) { converter_.setImageLossless(on); });
    }
    if (info.compression) {
        auto* compression = new QComboBox(panel);
        compression->setObjectName(QStringLiteral("TIFFCompression"));
        compression->addItem(localizedQ("None"), LVTIFFCompressionNone);
        compression->addItem(localizedQ("LZW"), LVTIFFCompressionLZW);
        compression->addItem(localizedQ("PackBits"), LVTIFFCompressionPackBits);
        form->addRow(localizedQ("Compression:"), compression);
        // Each item's data is the TIFF compression constant passed to the converter.
        connect(compression, &QComboBox::activated, this, [this, compression](int row) {
            converter_.setImageTIFFCompression(compression->itemData(row).toInt());
        });
    }
    // More than two entries means at least two models besides "As the photo"; a format storing
    // only RGB gets no menu.
    if (const std::vector<std::int32_t> models = modelsOf(info); models.size() > 2) {
        auto* model = new QComboBox(panel);
        model->setObjectName(QStringLiteral("colorModel"));
        for (std::int32_t m : models) model->addItem(modelTitle(m), m);
        form->addRow(localizedQ("Color model:"), model);
        connect(model, &QComboBox::activated, this, [this, model](int row) {
            converter_.setImageColorModel(model->itemData(row).toInt());
        });
    }
    // As with models, a depth menu appears only when the format stores at least two depths.
    if (const std::vector<std::int32_t> depths = depthsOf(info); depths.size() > 2) {
        auto* depth = new QComboBox(panel);
        depth->setObjectName(QStringLiteral("colorDepth"));
        // The format's highBits names the 16-bit entry by what the format really stores.
        for (std::int32_t d : depths) depth->addItem(depthTitle(d, info.highBits), d);
        form->addRow(localizedQ("Depth:"), depth);
        connect(depth, &QComboBox::activated, this, [this, depth](int row) {
            converter_.setImageColorDepth(depth->itemData(row).toInt());
        });
    }
    if (info.alpha) {
        auto* alpha = new QCheckBox(localizedQ("Keep transparency"), panel);
        alpha->setObjectName(QStringLiteral("hasAlpha"));
        form->addRow(QString(), alpha);
        connect(alpha, &QCheckBox::clicked, this,
                [this](bool on) { converter_.setImageHasAlpha(on); });
    }
    // A format with no options still gets a panel, with a line saying so.
    if (form->rowCount() == 0)
        form->addRow(new QLabel(localizedQ("No options for this format."), panel));
    return panel;
}

void LVFormatControls::refresh() {
    // Set for the whole reload so the quality slider's handler does not write values back into the
    // converter.
    refreshing_ = true;
    QStringList lines;
    // One line per additional output; with none the label is hidden.
    for (const LVConvertOutput& output : converter_.additionalOutputs())
        lines << extraOutputLine(output);
    extras_->setText(lines.join(QLatin1Char('\n')));
    extras_->setVisible(!lines.isEmpty());
    const std::int32_t format = converter_.imageFormat();
    // findData gives -1 for a format missing from the pop-up; that clears the pop-up's choice and
    // shows the empty last page.
    const int row = format_->findData(format);
    format_->setCurrentIndex(row);
    panels_->setCurrentIndex(row >= 0 ? row : panels_->count() - 1);
    // The stack takes the height of the panel shown, not of the tallest one.
    for (int i = 0; i < panels_->count(); ++i)
        panels_->widget(i)->setSizePolicy(QSizePolicy::Preferred, i == panels_->currentIndex()
                                                                      ? QSizePolicy::Preferred
                                                                      : QSizePolicy::Ignored);
    panels_->updateGeometry();
    if (QWidget* panel = currentPanel()) {
        if (auto* q = panel->findChild<QSlider*>(QStringLiteral("quality"))) {
            // Signals are blocked while the value is set; a quality of 0.755 is rounded to 76.
            const QSignalBlocker b(q);
            q->setValue(int(std::lround(converter_.imageQuality() * 100)));
            if (auto* label = panel->findChild<QLabel*>(QStringLiteral("qualityValue")))
                label->setText(QString::number(q->value()));
        }
        auto select = [](QComboBox* box, int value) {
            // A value the menu does not offer gives index -1, leaving the menu with no choice.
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
        auto* lossless = panel->findChild<QCheckBox*>(QStringLiteral("lossless"));
        if (lossless) lossless->setChecked(converter_.imageLossless());
        // Lossless output has no quality to choose.
        if (auto* q = panel->findChild<QSlider*>(QStringLiteral("quality")))
            q->setEnabled(!(lossless && converter_.imageLossless()));
    }
    QStringList notes;
    // One line per setting the format cannot hold; with none the label is hidden.
    for (const std::string& note : converter_.outputSettings().notes())
        notes << QString::fromStdString(note);
    notes_->setText(notes.join(QLatin1Char('\n')));
    notes_->setVisible(!notes.isEmpty());
    // From here on, slider changes come from the user again and reach the converter.
    refreshing_ = false;
}

}  // namespace lv::ui
