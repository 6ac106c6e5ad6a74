// The filter bar's rows turned into predicates, and its closing.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <optional>

#include "../../library/GroupTestSupport.hpp"

#include "ui/panels/LVFilterBar.hpp"
#include "ui/panels/LVFilterRowWidget.hpp"

namespace {

// Selects the item whose data equals the value. setCurrentIndex emits currentIndexChanged but not
// activated, so the row must follow changes made in code. A failing ASSERT_GE only leaves this
// helper, and the calling test carries on.
void choose(QComboBox* menu, const QVariant& data) {
    const int position = menu->findData(data);
    ASSERT_GE(position, 0) << data.toString().toStdString();
    menu->setCurrentIndex(position);
}

TEST(LVFilterBar, RowsBecomeOnePredicate) {
    LVFilterBar bar;
    // A new bar starts with exactly one row.
    ASSERT_EQ(bar.numberOfRows(), 1);
    QSignalSpy changed(&bar, &LVFilterBar::predicateChanged);
    LVFilterRowWidget* size = bar.rowAt(0);
    ASSERT_TRUE(size->setPropertyKey("filteredFileSize"));
    choose(size->operatorMenu(), kLVGreaterThanPredicateOperator);
    // Empty text: the row hides nothing.
    EXPECT_EQ(bar.predicate().description(), "TRUEPREDICATE");
    size->textField()->setText("1.5");
    // The unit item with data 2 multiplies by 1,000,000, so 1.5 gives 1500000.
    choose(size->unitMenu(), 2);  // MB
    EXPECT_EQ(bar.predicate().description(), "filteredFileSize > 1500000");
    EXPECT_GT(changed.count(), 0);

    LVFilterRowWidget* keywords = bar.addRow();
    ASSERT_TRUE(keywords->setPropertyKey("filteredKeywords"));
    choose(keywords->operatorMenu(), kLVContainsPredicateOperator);
    keywords->textField()->setText("beach");
    // While the bar matches all rows, the two rows are joined with AND; after setMatchesAll(false)
    // they are joined with OR.
    const std::string both = bar.predicate().description();
    EXPECT_NE(both.find("filteredFileSize > 1500000"), std::string::npos) << both;
    EXPECT_NE(both.find("AND"), std::string::npos) << both;
    EXPECT_NE(both.find("beach"), std::string::npos) << both;
    bar.setMatchesAll(false);
    EXPECT_NE(bar.predicate().description().find("OR"), std::string::npos);
}

TEST(LVFilterBar, DateRowsShowTheControlsOfTheirKind) {
    LVFilterBar bar;
    LVFilterRowWidget* row = bar.rowAt(0);
    ASSERT_TRUE(row->setPropertyKey("filteredCaptureDate"));
    bar.show();
    // For date rows the operator menu is hidden and the value menu picks the kind of comparison.
    EXPECT_FALSE(row->operatorMenu()->isVisible());  // the kind menu says the comparison
    choose(row->valueMenu(), QVariant::fromValue<qint64>(kLVDateRowInLast));
    EXPECT_TRUE(row->textField()->isVisible());
    EXPECT_FALSE(row->dateField()->isVisible());
    // In the last (empty) days: every photo.
    EXPECT_EQ(bar.predicate().description(), "TRUEPREDICATE");
    choose(row->valueMenu(), QVariant::fromValue<qint64>(kLVDateRowBefore));
    EXPECT_FALSE(row->textField()->isVisible());
    EXPECT_TRUE(row->dateField()->isVisible());
    EXPECT_NE(bar.predicate().description().find("filteredCaptureDate <"), std::string::npos);
    choose(row->valueMenu(), QVariant::fromValue<qint64>(kLVDateRowToday));
    EXPECT_FALSE(row->dateField()->isVisible());
}

// The date chosen in the row's editor is the date the row compares with, typed or picked from
// the calendar.
TEST(LVFilterBar, DateRowsCompareWithTheDateChosen) {
    LVFilterBar bar;
    // The wide bar gives the date field room, so its drop-down arrow can be found and clicked.
    bar.resize(1000, bar.sizeHint().height());
    LVFilterRowWidget* row = bar.rowAt(0);
    ASSERT_TRUE(row->setPropertyKey("filteredCaptureDate"));
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    // Photos dated the 13th, 14th and 20th of January 2010 and one with no date; kept() lists the
    // names that the current predicate keeps.
    const auto on13 = lvtest::photo({.date = "2010:01:13 18:00:00"});
    const auto on14 = lvtest::photo({.date = "2010:01:14 09:30:00"});
    const auto on20 = lvtest::photo({.date = "2010:01:20 12:00:00"});
    const auto undated = lvtest::photo({});
    auto kept = [&] {
        const LVPredicate p = bar.predicate();
        std::string out;
        for (const auto& [name, f] : {std::pair{"13", on13}, std::pair{"14", on14},
                                      std::pair{"20", on20}, std::pair{"undated", undated}})
            if (p.evaluate(*f)) out += out.empty() ? name : std::string(" ") + name;
        return out;
    };

    // Typed into the field, section by section as the user tabs through them.
    choose(row->valueMenu(), QVariant::fromValue<qint64>(kLVDateRowAfter));
    QDateEdit* field = row->dateField();
    field->setFocus();
    const bool monthByName = field->displayFormat().contains(QStringLiteral("MMM"));
    // Each section is filled in display order: day, year, and a month typed by its short name or
    // its number as the format needs, so the typing works in any locale.
    for (int i = 0; i < field->sectionCount(); ++i) {
        const QDateTimeEdit::Section section = field->sectionAt(i);
        field->setSelectedSection(section);
        QTest::keyClicks(field, section == QDateTimeEdit::DaySection    ? QStringLiteral("14")
                                : section == QDateTimeEdit::YearSection ? QStringLiteral("2010")
                                : monthByName ? QLocale().monthName(1, QLocale::ShortFormat)
                                              : QStringLiteral("1"));
    }
    ASSERT_EQ(field->date(), QDate(2010, 1, 14)) << field->text().toStdString();
    // "After" the 14th keeps only the 20th, so the 14th at 09:30 is not counted as after; "before"
    // keeps the 13th, "on" keeps the 14th, and the undated photo is never kept.
    EXPECT_EQ(kept(), "20");
    choose(row->valueMenu(), QVariant::fromValue<qint64>(kLVDateRowBefore));
    EXPECT_EQ(kept(), "13");
    choose(row->valueMenu(), QVariant::fromValue<qint64>(kLVDateRowOn));
    EXPECT_EQ(kept(), "14");

    // Picked from the calendar that drops down from the field.
    QSignalSpy changed(&bar, &LVFilterBar::predicateChanged);
    QStyleOptionComboBox arrowOption;
    arrowOption.initFrom(field);
    // The arrow is located through the combo-box style subcontrol, since a date edit with a
    // calendar popup draws a drop-down arrow there.
    const QPoint arrow =
        field->style()
            ->subControlRect(QStyle::CC_ComboBox, &arrowOption, QStyle::SC_ComboBoxArrow, field)
            .center();
    QTest::mouseMove(field, arrow);
    QTest::mouseClick(field, Qt::LeftButton, {}, arrow);
    QCalendarWidget* calendar = field->calendarWidget();
    ASSERT_TRUE(calendar);
    // The calendar opens after the click has been processed, so the test waits until it is
    // visible.
    ASSERT_TRUE(QTest::qWaitFor([&] { return calendar->isVisible(); }));
    calendar->setSelectedDate(QDate(2010, 1, 20));
    QWidget* days = calendar->findChild<QAbstractItemView*>();
    ASSERT_TRUE(days);
    // Return in the calendar's day view commits the selected date to the field, which changes the
    // predicate.
    QTest::keyClick(days, Qt::Key_Return);
    EXPECT_EQ(field->date(), QDate(2010, 1, 20));
    EXPECT_GT(changed.count(), 0);
    EXPECT_EQ(kept(), "20");
    choose(row->valueMenu(), QVariant::fromValue<qint64>(kLVDateRowBefore));
    // "Before" the 20th keeps both the 13th and the 14th.
    EXPECT_EQ(kept(), "13 14");
}

// A broken pattern marks its row with the reason and hides no photo; mended, the row counts again.
TEST(LVFilterBar, BrokenPatternsAreMarked) {
    LVFilterBar bar;
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    LVFilterRowWidget* row = bar.rowAt(0);
    ASSERT_TRUE(row->setPropertyKey("filteredFileName"));
    choose(row->operatorMenu(), kLVMatchesPredicateOperator);
    // The character class is never closed, so the pattern cannot compile.
    row->textField()->setText("IMG_[0-9");
    EXPECT_TRUE(row->problemMark()->isVisible());
    EXPECT_NE(row->problemMark()->toolTip().toStdString().find("“[” is not closed"),
              std::string::npos)
        << row->problemMark()->toolTip().toStdString();
    // The broken row adds no condition, so the whole predicate stays TRUEPREDICATE.
    EXPECT_EQ(bar.predicate().description(), "TRUEPREDICATE");
    row->textField()->setText("IMG_[0-9]+");
    EXPECT_FALSE(row->problemMark()->isVisible());
    EXPECT_EQ(bar.predicate().description(), "filteredFileName MATCHES[cd] \"IMG_[0-9]+\"");
}

// A non-number where the row wants a number ("in the last abc days", an exposure time of "abc")
// marks its row with the reason and hides no photo, as a broken pattern does; mended, it counts.
TEST(LVFilterBar, NonNumbersAreMarked) {
    LVFilterBar bar;
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    // Each case gives the property, the date kind to pick (date rows only), the text that fails,
    // the reason the tooltip must contain and the text that mends it.
    struct Case {
        const char* key;
        std::optional<std::int64_t> dateKind;
        const char* typed;
        const char* reason;
        const char* mended;
    } cases[] = {
        {"filteredCaptureDate", kLVDateRowInLast, "abc", "“abc” is not a whole number", "3"},
        {"filteredImageExposureTime", std::nullopt, "1/x", "“1/x” is not a number", "1/250"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        LVFilterRowWidget* row = bar.rowAt(0);
        ASSERT_TRUE(row->setPropertyKey(c.key));
        if (c.dateKind) choose(row->valueMenu(), QVariant::fromValue<qint64>(*c.dateKind));
        // The same row is reused from case to case, so its old text is cleared first.
        row->textField()->clear();
        QTest::keyClicks(row->textField(), QString::fromUtf8(c.typed));
        EXPECT_TRUE(row->problemMark()->isVisible());
        EXPECT_NE(row->problemMark()->toolTip().toStdString().find(c.reason), std::string::npos)
            << row->problemMark()->toolTip().toStdString();
        EXPECT_EQ(bar.predicate().description(), "TRUEPREDICATE");
        row->textField()->setText(QString::fromUtf8(c.mended));
        EXPECT_FALSE(row->problemMark()->isVisible());
        // Once mended, the row adds its condition, so the predicate is no longer TRUEPREDICATE.
        EXPECT_NE(bar.predicate().description(), "TRUEPREDICATE");
    }
}

// Each menu is as wide as its longest item, whichever property the row showed first.
TEST(LVFilterBar, MenuItemsAreNeverCut) {
    LVFilterBar bar;
    bar.resize(900, bar.sizeHint().height());
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    LVFilterRowWidget* row = bar.rowAt(0);
    // All properties are shown in turn on one row, so menu widths set by an earlier property must
    // still fit the items of later ones.
    for (const LVFilterProperty& p : LVFilterProperty::all()) {
        ASSERT_TRUE(row->setPropertyKey(p.key));
        // Processing pending events lets the layout settle before anything is measured.
        QApplication::processEvents();
        for (QComboBox* menu : {row->propertyMenu(), row->operatorMenu(), row->valueMenu()}) {
            if (menu == nullptr || !menu->isVisible()) continue;
            QStyleOptionComboBox option;
            option.initFrom(menu);
            option.editable = false;
            // The text area of a non-editable combo box is compared with the advance width of each
            // item.
            const QRect text = menu->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                             QStyle::SC_ComboBoxEditField, menu);
            for (int i = 0; i < menu->count(); ++i)
                EXPECT_GE(text.width(), menu->fontMetrics().horizontalAdvance(menu->itemText(i)))
                    << p.name << ": “" << menu->itemText(i).toStdString() << "” is cut";
        }
    }
}

TEST(LVFilterBar, RemovingTheLastRowClosesTheBar) {
    LVFilterBar bar;
    bar.addRow();
    QSignalSpy closing(&bar, &LVFilterBar::closeRequested);
    // The first removal leaves one row and requests no close; the second empties the bar and emits
    // closeRequested exactly once.
    bar.removeRow(0);
    EXPECT_EQ(closing.count(), 0);
    bar.removeRow(0);
    EXPECT_EQ(closing.count(), 1);
    EXPECT_EQ(bar.numberOfRows(), 0);
}

}  // namespace
