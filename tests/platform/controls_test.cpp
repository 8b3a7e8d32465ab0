// The control helpers: the chosen entry of a list with an edit field.
#include "platform/controls.h"

#include <QComboBox>
#include <gtest/gtest.h>

namespace {

TEST(Controls, TypingIntoAListLeavesNoEntryChosen) {
    QComboBox list;
    list.setEditable(true);
    list.setInsertPolicy(QComboBox::NoInsert);
    list.addItems({"10", "25", "50"});
    EXPECT_EQ(listIndex(&list), 0);
    list.setCurrentIndex(2);
    EXPECT_EQ(listIndex(&list), 2);
    list.setEditText("33");
    EXPECT_EQ(listIndex(&list), -1);
    list.setEditText("50");
    EXPECT_EQ(listIndex(&list), 2);
    list.setCurrentIndex(-1);
    EXPECT_EQ(listIndex(&list), -1);
}

} // namespace
