/*
 * Checks how dates and times become text, once for each decimal separator. Displayed times keep
 * one 24-hour form, system times and short dates follow the system locale, and file stamps ignore
 * it. Where the current time is read, a fixed clock takes its place.
 */
#include "basic/datetext.h"
#include "platform/clock.h"
#include "support/program_state.h"
#include "support/separators.h"

namespace {

const QDateTime sample(QDate(2024, 3, 7), QTime(14, 5, 9));

class DateTextTest : public SeparatorTest {
  protected:
    ProgramStateGuard programState;
};
INSTANTIATE_FOR_BOTH_SEPARATORS(DateTextTest);

TEST_P(DateTextTest, TimeIsTwentyFourHourWithSeconds) {
    EXPECT_EQ(timeText(QTime(14, 5, 9)), "14:05:09");
    EXPECT_EQ(timeText(QTime(0, 0, 0)), "00:00:00");
    // Milliseconds are cut off, not rounded up into the next day.
    EXPECT_EQ(timeText(QTime(23, 59, 59, 999)), "23:59:59");
}

TEST_P(DateTextTest, SystemTimeFollowsTheSystemFormatWithoutAZone) {
    const bool comma = systemDecimalPoint() == ',';
    EXPECT_EQ(systemTimeText(QTime(14, 5, 9)), comma ? "14.05.09" : "2:05:09 PM");
    // The hour after midnight is 0 in one format and 12 AM in the other.
    EXPECT_EQ(systemTimeText(QTime(0, 0, 7)), comma ? "0.00.07" : "12:00:07 AM");
}

TEST_P(DateTextTest, DateTimeIsShortDateBlankAndTime) {
    const QString date = systemDecimalPoint() == ',' ? "7.3.2024" : "3/7/24";
    EXPECT_EQ(dateText(sample.date()), date);
    EXPECT_EQ(dateTimeText(sample), date + " 14:05:09");
    setClock([] { return sample; });
    EXPECT_EQ(nowText(), date + " 14:05:09");
    EXPECT_EQ(timeOfDayText(), "14:05:09");
}

TEST_P(DateTextTest, FileStampIgnoresTheLocale) {
    EXPECT_EQ(fileStamp(sample, "yyMMdd"), "240307");
    EXPECT_EQ(fileStamp(sample, "yyMMdd_HHmm"), "240307_1405");
    EXPECT_EQ(fileStamp(sample, "HH_mm"), "14_05");
    EXPECT_EQ(fileStamp(QDateTime(QDate(2009, 12, 31), QTime(0, 1)), "yyMMdd_HHmm"), "091231_0001");
}

} // namespace
