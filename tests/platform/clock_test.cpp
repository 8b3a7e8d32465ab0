// The wall clock's seconds field, with the real clock and with a test clock.
#include "platform/clock.h"

#include <gtest/gtest.h>

namespace {

TEST(Clock, SecondOfMinuteIsTheSecondsFieldOfTheLocalTime) {
    // With the real clock: the same as the local time's field (read again when a second
    // turned between the two readings).
    int fromLocal = -1, fast = -2;
    for (int attempt = 0; attempt < 5 && fromLocal != fast; ++attempt) {
        fromLocal = QDateTime::currentDateTime().time().second();
        fast = currentSecondOfMinute();
    }
    EXPECT_EQ(fast, fromLocal);

    setClock([] { return QDateTime(QDate(2026, 3, 5), QTime(14, 7, 59)); });
    EXPECT_EQ(currentSecondOfMinute(), 59);
    setClock({});
}

} // namespace
