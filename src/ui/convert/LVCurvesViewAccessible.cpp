// The curves graph's accessible interfaces: the graph and its control points.
#include "ui/convert/LVCurvesViewAccessible.hpp"

#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>
#include <cmath>
#include <vector>

#include "ui/common/Accessibility.hpp"
#include "ui/convert/LVCurvesView.hpp"
#include "util/Localization.hpp"

namespace lv::ui {
namespace {

// Translates the English text, then fills its "%@" placeholders in order with the arguments.
QString localizedQ(std::string_view english, std::initializer_list<std::string_view> arguments) {
    return QString::fromStdString(lv::formatText(lv::localized(english), arguments));
}

// Levels are spoken as whole numbers: 63.6 gives "64", 63.4 gives "63".
std::string level(double value) {
    return std::to_string(std::lround(value));
}

// Declared here so a point's parent() can reach the graph's interface, which is defined below it.
class LVCurvesViewAccessible;
LVCurvesViewAccessible* graphInterface(LVCurvesView* view);

// One control point, by its place in the list.
class LVCurvePointAccessible : public QAccessibleInterface {
  public:
    // A point keeps only the view and its position in the list and reads the coordinates on every
    // call, so removing points makes a point past the end invalid instead of reading out of range.
    LVCurvePointAccessible(LVCurvesView* view, std::size_t index) : view_(view), index_(index) {}

    bool isValid() const override {
        // The QPointer becomes null once the view is destroyed, which also makes the point
        // invalid.
        return view_ && index_ < view_->graph().controlPoints().size();
    }
    // There is no QObject behind a point; it is known to Qt by the id under which the graph
    // registers it.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    void setText(QAccessible::Text, const QString&) override {}

    QString text(QAccessible::Text t) const override {
        if (!isValid()) return {};
        const auto& points = view_->graph().controlPoints();
        if (t == QAccessible::Name)
            return localizedQ("Input %@, output %@",
                              {level(points[index_].x), level(points[index_].y)});
        // The position is counted from one: index 1 of 4 points reads "Point 2 of 4".
        if (t == QAccessible::Description)
            return localizedQ("Point %@ of %@",
                              {std::to_string(index_ + 1), std::to_string(points.size())});
        return {};
    }
    QRect rect() const override {
        if (!isValid()) return {};
        // The knob is a 12 by 12 square centred on the point in view coordinates, then mapped to
        // screen coordinates: a point at (100, 50) gives the square from (94, 44) to (105, 55).
        const QPointF at = LVCurvesView::gridToView(view_->graph().controlPoints()[index_]);
        const QRect knob(at.toPoint() - QPoint(6, 6), QSize(12, 12));
        return {view_->mapToGlobal(knob.topLeft()), knob.size()};
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        // Only the selected point reports selected, and it reports focused only while the view
        // also has keyboard focus.
        const bool selected = view_->graph().selectedIndex() == index_;
        s.selectable = true;
        s.focusable = true;
        s.selected = selected;
        s.focused = selected && view_->hasFocus();
        s.invisible = !view_->isVisible();
        return s;
    }

  private:
    QPointer<LVCurvesView> view_;
    std::size_t index_;
};

class LVCurvesViewAccessible : public QAccessibleWidget {
  public:
    explicit LVCurvesViewAccessible(LVCurvesView* view)
        : QAccessibleWidget(view, QAccessible::List) {}
    // Point interfaces are registered with QAccessible by id; deleting by id destroys those still
    // registered when the graph goes.
    ~LVCurvesViewAccessible() override {
        for (QAccessible::Id id : ids_) QAccessible::deleteAccessibleInterface(id);
    }

    LVCurvesView* view() const { return static_cast<LVCurvesView*>(widget()); }
    std::size_t count() const { return view()->graph().controlPoints().size(); }

    // Interfaces are made on demand and in order: asking for index 3 while two exist registers
    // those for 2 and 3. Afterwards the same interface is returned for a position, so assistive
    // technology keeps one object per point.
    QAccessibleInterface* pointInterface(std::size_t index) {
        if (index >= count()) return nullptr;
        while (ids_.size() <= index)
            ids_.push_back(QAccessible::registerAccessibleInterface(
                new LVCurvePointAccessible(view(), ids_.size())));
        return QAccessible::accessibleInterface(ids_[index]);
    }

    int childCount() const override { return static_cast<int>(count()); }
    // child() is const but may register new point interfaces, hence the const_cast; negative
    // indices give null.
    QAccessibleInterface* child(int i) const override {
        return i < 0 ? nullptr
                     : const_cast<LVCurvesViewAccessible*>(this)->pointInterface(std::size_t(i));
    }
    // Only interfaces already made and still within the current point count are searched.
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (std::size_t i = 0; i < ids_.size() && i < count(); ++i)
            if (QAccessible::accessibleInterface(ids_[i]) == child) return static_cast<int>(i);
        return -1;
    }
    // Compares with each point's rect(), which is in screen coordinates; asking creates interfaces
    // for all points.
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = 0; i < childCount(); ++i)
            if (QAccessibleInterface* point = child(i); point && point->rect().contains(x, y))
                return point;
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        return view()->hasFocus() ? child(int(view()->graph().selectedIndex())) : nullptr;
    }
    QString text(QAccessible::Text t) const override {
        // A name or description set on the widget wins; the localized texts only fill empty ones.
        QString s = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && s.isEmpty()) s = localizedQ("Curve", {});
        if (t == QAccessible::Description && s.isEmpty())
            s = localizedQ(
                "Page Up and Page Down choose a point, the arrow keys move it, Insert adds a "
                "point, Delete removes it",
                {});
        return s;
    }

    // Compares the view with what the previous call recorded and sends at most one reorder and one
    // focus or name event.
    void changed() {
        const std::size_t n = count();
        // Interfaces past the points left go; the list is read again when its length changed.
        while (ids_.size() > n) {
            // Deleting by id destroys the interface of a point that is gone.
            QAccessible::deleteAccessibleInterface(ids_.back());
            ids_.pop_back();
        }
        if (n != lastCount_) {
            QAccessibleEvent reorder(view(), QAccessible::ObjectReorder);
            announce(reorder);
        }
        const std::size_t selected = view()->graph().selectedIndex();
        const bool focused = view()->hasFocus();
        // With no point selected a default point is recorded.
        const lvp::Point point =
            selected < n ? view()->graph().controlPoints()[selected] : lvp::Point{};
        if (focused && selected < n) {
            // Focus is announced when the selection moved, focus just arrived or the list length
            // changed; otherwise a moved point of the same selection announces a new name, since
            // its name holds the levels, e.g. (64, 80) moving to (64, 81).
            if (selected != lastSelected_ || !hadFocus_ || n != lastCount_) {
                QAccessibleEvent focus(pointInterface(selected), QAccessible::Focus);
                announce(focus);
            } else if (!(point == lastPoint_)) {
                QAccessibleEvent name(pointInterface(selected), QAccessible::NameChanged);
                announce(name);
            }
        }
        // Recorded even when nothing was announced, so the next call compares with the current
        // state.
        lastCount_ = n;
        lastSelected_ = selected;
        lastPoint_ = point;
        hadFocus_ = focused;
    }

  private:
    std::vector<QAccessible::Id> ids_;
    std::size_t lastCount_ = 0;
    std::size_t lastSelected_ = 0;
    lvp::Point lastPoint_;
    bool hadFocus_ = false;
};

LVCurvesViewAccessible* graphInterface(LVCurvesView* view) {
    // The cast gives null where the view's interface is not the graph's type; a null view gives
    // null without a query.
    return view ? dynamic_cast<LVCurvesViewAccessible*>(QAccessible::queryAccessibleInterface(view))
                : nullptr;
}

QAccessibleInterface* LVCurvePointAccessible::parent() const {
    return graphInterface(view_);
}

QAccessibleInterface* curvesFactory(const QString& className, QObject* object) {
    // The name compared is the class name with its namespace, as the view's meta-object reports
    // it.
    if (className == QLatin1String("lv::ui::LVCurvesView") && object && object->isWidgetType())
        return new LVCurvesViewAccessible(static_cast<LVCurvesView*>(object));
    return nullptr;
}

}  // namespace

void installCurvesViewAccessibility() {
    // The static is initialised once, so the factory is installed once however many views call
    // this.
    static const bool installed = [] {
        QAccessible::installFactory(curvesFactory);
        return true;
    }();
    (void)installed;
}

void noteCurvesViewChanged(LVCurvesView* view) {
    // Nothing is compared or announced while no assistive technology is active.
    if (!isAccessibilityActive()) return;
    if (LVCurvesViewAccessible* graph = graphInterface(view)) graph->changed();
}

}  // namespace lv::ui
