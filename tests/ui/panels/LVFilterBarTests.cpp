// The filter bar's rows turned into predicates, and its closing.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QSignalSpy>

#include "ui/panels/LVFilterBar.hpp"
#include "ui/panels/LVFilterRowWidget.hpp"

namespace {

void choose(QComboBox* menu, const QVariant& data) {
    const int position = menu->findData(data);
    ASSERT_GE(position, 0) << data.toString().toStdString();
    menu->setCurrentIndex(position);
}

TEST(LVFilterBar, RowsBecomeOnePredicate) {
    LVFilterBar bar;
    ASSERT_EQ(bar.numberOfRows(), 1);
    QSignalSpy changed(&bar, &LVFilterBar::predicateChanged);
    LVFilterRowWidget* size = bar.rowAt(0);
    ASSERT_TRUE(size->setPropertyKey("filteredFileSize"));
    choose(size->operatorMenu(), kLVGreaterThanPredicateOperator);
    // Empty text: the row hides nothing.
    EXPECT_EQ(bar.predicate().description(), "TRUEPREDICATE");
    size->textField()->setText("1.5");
    choose(size->unitMenu(), 2);  // MB
    EXPECT_EQ(bar.predicate().description(), "filteredFileSize > 1500000");
    EXPECT_GT(changed.count(), 0);

    LVFilterRowWidget* keywords = bar.addRow();
    ASSERT_TRUE(keywords->setPropertyKey("filteredKeywords"));
    choose(keywords->operatorMenu(), kLVContainsPredicateOperator);
    keywords->textField()->setText("beach");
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

TEST(LVFilterBar, RemovingTheLastRowClosesTheBar) {
    LVFilterBar bar;
    bar.addRow();
    QSignalSpy closing(&bar, &LVFilterBar::closeRequested);
    bar.removeRow(0);
    EXPECT_EQ(closing.count(), 0);
    bar.removeRow(0);
    EXPECT_EQ(closing.count(), 1);
    EXPECT_EQ(bar.numberOfRows(), 0);
}

}  // namespace
