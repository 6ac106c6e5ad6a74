// The photo viewer's accessible interface: the photo's name, zoom and size.
#include "ui/shell/LVFullSizeViewerAccessible.hpp"

#include <QAccessibleWidget>
#include <cmath>

#include "ui/common/Accessibility.hpp"
#include "ui/shell/LVFullSizeViewer.hpp"
#include "ui/shell/LVText.hpp"

namespace lv::ui {
namespace {

class LVFullSizeViewerAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
  public:
    explicit LVFullSizeViewerAccessible(LVFullSizeViewer* viewer)
        : QAccessibleWidget(viewer, QAccessible::Graphic) {}

    LVFullSizeViewer* viewer() const { return static_cast<LVFullSizeViewer*>(widget()); }
    // Rounds the zoom to a whole percent, so a zoom of 0.3333 gives 33 and a fitted zoom of 0.5
    // gives 50.
    long percent() const { return std::lround(viewer()->zoom().zoom() * 100); }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            const QString own = widget()->accessibleName();
            // A name set on the widget itself takes priority over the viewer's navigation title.
            return own.isEmpty() ? viewer()->navigationTitle() : own;
        }
        if (t == QAccessible::Value) return text("%@ %", {std::to_string(percent())});
        // Only the name, value and description are built here. Every other kind falls back to the
        // widget's default.
        if (t != QAccessible::Description) return QAccessibleWidget::text(t);
        // With no current photo the description is empty, and no zoom or size is read.
        if (!viewer()->currentFile()) return {};
        QStringList parts;
        if (!viewer()->message().isEmpty()) parts << viewer()->message();
        const std::string zoom = std::to_string(percent());
        // The parts are joined with ", ": any message, then the zoom, then the size, as in "Zoom
        // 50 %, fitted, 4000 × 3000 pixels".
        parts << (viewer()->zoom().isFit() ? lv::ui::text("Zoom %@ %, fitted", {zoom})
                                           : lv::ui::text("Zoom %@ %", {zoom}));
        const QSize size = viewer()->photoSize();
        // The size is left out while it is unknown (zero or negative width or height).
        if (!size.isEmpty())
            parts << lv::ui::text("%@ × %@ pixels",
                                  {std::to_string(size.width()), std::to_string(size.height())});
        return parts.join(QStringLiteral(", "));
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // The zoom in percent; set by the viewer's own commands, not through here.
    QVariant currentValue() const override { return double(percent()); }
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return LVFullSizeViewerZoom::kMaximumZoom * 100; }
    QVariant minimumValue() const override {
        // The lower bound follows the clamp in the zoom's setZoom. A photo whose fit zoom is below
        // kMinimumZoom still reports its fitted value inside the range.
        return std::min(LVFullSizeViewerZoom::kMinimumZoom, viewer()->zoom().fitZoom()) * 100;
    }
    QVariant minimumStepSize() const override { return 0.0; }

  private:
    // Inside the class the member text(QAccessible::Text) hides lv::ui::text, so this overload
    // lets the value branch call it by its short name.
    static QString text(std::string_view format, std::initializer_list<std::string_view> args) {
        return lv::ui::text(format, args);
    }
};

QAccessibleInterface* viewerFactory(const QString& className, QObject* object) {
    // The factory matches on the class name and returns null otherwise, so Qt goes on to its other
    // factories.
    if (className == QLatin1String("LVFullSizeViewer") && object && object->isWidgetType())
        return new LVFullSizeViewerAccessible(static_cast<LVFullSizeViewer*>(object));
    return nullptr;
}

}  // namespace

void installFullSizeViewerAccessibility() {
    // A static local initialises once, so the factory is registered a single time however many
    // viewers are built.
    static const bool installed = [] {
        QAccessible::installFactory(viewerFactory);
        return true;
    }();
    (void)installed;
}

void noteFullSizeViewerPhotoChanged(LVFullSizeViewer* viewer) {
    // The events are only built while assistive technology is listening.
    if (!isAccessibilityActive() || !viewer) return;
    QAccessibleEvent name(viewer, QAccessible::NameChanged);
    announce(name);
    QAccessibleEvent description(viewer, QAccessible::DescriptionChanged);
    announce(description);
}

void noteFullSizeViewerZoomChanged(LVFullSizeViewer* viewer) {
    if (!isAccessibilityActive() || !viewer) return;
    // This is rounded the same way as percent(), so the announced value matches currentValue.
    QAccessibleValueChangeEvent value(viewer, double(std::lround(viewer->zoom().zoom() * 100)));
    announce(value);
    QAccessibleEvent description(viewer, QAccessible::DescriptionChanged);
    announce(description);
}

}  // namespace lv::ui
