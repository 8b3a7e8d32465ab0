// The EEPROM list of the older settings window: its rows, the row click and column sorting.
#include "data/globals.h"
#include "legacy/eelist.h"
#include "legacy/frmMisc.h"
#include "support/separators.h"
#include "support/window_test.h"

#include <QLineEdit>
#include <QTabBar>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>

namespace {

// Checks which EEPROM offsets the older settings window lists, how column clicks reorder them and
// what a row click fills in. Descriptors go into the shared eeImage before frmMisc::load(), since
// the load builds the rows from them; column() then reads the rows back in their current order.
// The last test leaves the window out and sorts EEListView objects of its own, so that number and
// date keys can be tried on chosen texts.
class OlderEEList : public WindowTest<frmMisc, SeparatorTest> {
  protected:
    static QStringList column(const QTreeWidget& list, int c) {
        QStringList out;
        for (int i = 0; i < list.topLevelItemCount(); ++i)
            out << list.topLevelItem(i)->text(c);
        return out;
    }
};

// Five descriptors give three rows: offsets 0 and 3001 are left out although both have one.
// Addresses are padded to four digits, so their text order is also their numeric order.
TEST_P(OlderEEList, ListsTheOffsetsWithADescriptorAndSortsByEitherColumn) {
    eeImage[0].descriptor = "frmZorv2;TextBox;txtZero;null";
    eeImage[30].descriptor = "frmZorv2;TextBox;txtName;0";
    eeImage[518].descriptor = "frmVlk4IdlePar;ComboBox;cmbLambda;null";
    eeImage[1029].descriptor = "frmVlk4InjPar;TextBox;txtMap;null";
    eeImage[3001].descriptor = "frmZorv2;TextBox;txtBeyond;null";
    frmMisc& w = frmMisc::load();
    EEListView& list = *w.ListView1;
    ASSERT_EQ(list.columnCount(), 2);
    EXPECT_EQ(list.headerItem()->text(0), "Parameter name");
    EXPECT_EQ(list.headerItem()->text(1), "address");
    EXPECT_EQ(list.columnTag(0), "ParName");
    EXPECT_EQ(list.columnTag(1), "Address");
    EXPECT_EQ(column(list, 1), (QStringList{"0030", "0518", "1029"}));
    EXPECT_EQ(column(list, 0).value(0), "frmZorv2;TextBox;txtName;0");

    list.columnClick(1);
    EXPECT_EQ(column(list, 1), (QStringList{"1029", "0518", "0030"})) << "the first click sorts descending";
    list.columnClick(1);
    EXPECT_EQ(column(list, 1), (QStringList{"0030", "0518", "1029"}));
    // The click before left the shared order ascending, so this one turns it descending although
    // the column changes: the Zorv2 name (0030) comes first, then InjPar (1029), then IdlePar
    // (0518).
    list.columnClick(0);
    EXPECT_EQ(column(list, 1), (QStringList{"0030", "1029", "0518"})) << "one order for both columns";
    EXPECT_EQ(list.sortOrder, 1);
    list.columnClick(0);
    EXPECT_EQ(column(list, 0).value(0), "frmVlk4IdlePar;ComboBox;cmbLambda;null");
    EXPECT_TRUE(list.updatesEnabled());

    // A row click (on the "Settings" page, where the list is) puts its offset into the
    // raw-access box.
    w.tbsOptions->setCurrentIndex(8);
    w.ListView1_Click(list.findItems("0518", Qt::MatchExactly, 1).value(0));
    EXPECT_EQ(w.TextOs->text(), "518");
    // QWidget::focusWidget() remembers the child that was given the focus, so this holds even when
    // the window is not the active one.
    EXPECT_EQ(w.focusWidget(), w.TextArvo);
}

TEST_P(OlderEEList, ANewListIsEmptyBeforeAnythingWasRead) {
    EXPECT_EQ(frmMisc::load().ListView1->topLevelItemCount(), 0);
}

TEST_P(OlderEEList, NumberAndDateColumnsSortByKeysAndKeepTheirTexts) {
    // Each digit d becomes 9 - d and the minus a space, so 0123.40 turns into 9876.59. Compared as
    // text, such keys put -12 before -5.
    EXPECT_EQ(invertDigits("-0123.40"), " 9876.59");
    EXPECT_EQ(invertDigits("ab"), "ab");
    EXPECT_EQ(numberSortKey("x"), "");
    // The key pads both sides of the decimal point to 30 digits, so plain text comparison lines
    // the numbers up.
    EXPECT_EQ(numberSortKey(local("2.5")),
              QString(29, '0') + "2" + systemDecimalPoint() + "5" + QString(29, '0'));

    const struct {
        const char* tag;
        QStringList texts, ascending;
    } cases[] = {
        {"NUMBER", {"3", "-5", "-12", "x"}, {"x", "-12", "-5", "3"}},
        {"number", {local("0.5"), "-0", local("-0.25"), "10"}, {local("-0.25"), "-0", local("0.5"), "10"}},
        {"DATE",
         {"2024-03-07", "no date", "1999-12-31T23:59:00"},
         {"no date", "1999-12-31T23:59:00", "2024-03-07"}},
    };
    for (const auto& c : cases) {
        EEListView list;
        list.setUp();
        list.setColumnTag(1, c.tag);
        for (const QString& t : c.texts) {
            auto* row = new QTreeWidgetItem(QStringList{"p", t});
            // Sorting by keys must leave the data a row already carries under Qt::UserRole as it
            // was.
            row->setData(1, Qt::UserRole, "old tag");
            list.addTopLevelItem(row);
        }
        // The first click sorts descending and the second ascending, which is the order the cases
        // list. Texts that are no number or date come first.
        list.columnClick(1);
        list.columnClick(1);
        EXPECT_EQ(column(list, 1), c.ascending) << c.tag;
        for (int i = 0; i < list.topLevelItemCount(); ++i)
            EXPECT_EQ(list.topLevelItem(i)->data(1, Qt::UserRole).toString(), "old tag") << c.tag;
    }
}

INSTANTIATE_FOR_BOTH_SEPARATORS(OlderEEList);

} // namespace
