// The accessible interface of an action list row: a named group with its place and state.
#include "ui/convert/LVActionListAccessible.hpp"

#include <QAccessibleWidget>
#include <algorithm>

#include "convert/LVConvertStage.hpp"
#include "ui/common/Accessibility.hpp"
#include "ui/convert/LVActionList.hpp"
#include "ui/convert/LVStageRow.hpp"
#include "util/Localization.hpp"

namespace lv::ui {
namespace {

// Presents one LVStageRow as a group whose name and description are computed afresh on each query
// from the row's stage and its place in the list.
class LVStageRowAccessible : public QAccessibleWidget {
  public:
    explicit LVStageRowAccessible(LVStageRow* row)
        : QAccessibleWidget(row, QAccessible::Grouping) {}

    LVStageRow* row() const { return static_cast<LVStageRow*>(widget()); }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            const QString own = widget()->accessibleName();
            // An accessible name set on the widget wins; otherwise the stage's own name is used.
            return own.isEmpty() ? QString::fromStdString(row()->stage()->stageName()) : own;
        }
        if (t != QAccessible::Description) return QAccessibleWidget::text(t);
        std::vector<std::string> parts;
        // Walks up to the nearest LVActionList ancestor and stops there, found or not; the
        // position is 1-based, so the second of four rows reads "Action 2 of 4".
        for (QWidget* up = row()->parentWidget(); up; up = up->parentWidget()) {
            auto* list = qobject_cast<LVActionList*>(up);
            if (!list) continue;
            const auto rows = list->rows();
            const auto at = std::find(rows.begin(), rows.end(), row());
            if (at != rows.end())
                parts.push_back(lv::formatText(
                    lv::localized("Action %@ of %@"),
                    {std::to_string(at - rows.begin() + 1), std::to_string(rows.size())}));
            break;
        }
        // An inactive stage adds "off"; parts are joined with ", ", giving "Action 2 of 4, off",
        // or an empty description when neither applies.
        if (!row()->stage()->isActive()) parts.push_back(lv::localized("off"));
        std::string text;
        for (const std::string& p : parts) text += (text.empty() ? "" : ", ") + p;
        return QString::fromStdString(text);
    }
};

QAccessibleInterface* rowFactory(const QString& className, QObject* object) {
    // Only objects reporting exactly this class name get the interface; everything else gets
    // nullptr and is left to other factories.
    if (className == QLatin1String("lv::ui::LVStageRow") && object && object->isWidgetType())
        return new LVStageRowAccessible(static_cast<LVStageRow*>(object));
    return nullptr;
}

}  // namespace

void installActionListAccessibility() {
    // The function-local static runs the registration once, however many rows call this.
    static const bool installed = [] {
        QAccessible::installFactory(rowFactory);
        return true;
    }();
    (void)installed;
}

void noteStageRowChanged(LVStageRow* row) {
    // Nothing is announced when no assistive technology is active or the row is null.
    if (!isAccessibilityActive() || !row) return;
    QAccessibleEvent event(row, QAccessible::DescriptionChanged);
    announce(event);
}

}  // namespace lv::ui
