// Scope samples into scopeLog and the scope file.
#include "link/scope.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/programfolder.h"
#include "platform/textcodec.h"
#include "support/program_state.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Lays out each sample as four bytes: a 0, the combined level and value, and the time stamp high
// byte first. {101, 500} becomes 00 65 01 F4.
std::vector<uint8_t> samples(std::initializer_list<std::pair<int, int>> s) {
    std::vector<uint8_t> d;
    for (auto [levelValue, stamp] : s) {
        d.push_back(0);
        d.push_back(static_cast<uint8_t>(levelValue));
        d.push_back(static_cast<uint8_t>(stamp >> 8));
        d.push_back(static_cast<uint8_t>(stamp & 0xFF));
    }
    return d;
}

class ScopeTest : public ::testing::Test {
  protected:
    ProgramStateGuard programState;

    void SetUp() override {
        setClock([] { return QDateTime(QDate(2026, 3, 5), QTime(14, 5, 30)); });
        // Samples are appended to a file named after the fixed hour and minute, so one left by an
        // earlier run would add its lines to the count.
        QFile::remove(path());
    }
    static QString path() { return programFile("scope_14_05.csv"); }
};

TEST_F(ScopeTest, SamplesBecomeRecords) {
    // A byte above 100 means level 0 with 100 taken off, so 101 gives value 1. 100 itself is level
    // 1 with value 100. The second delta is 100 - 500 + 65536 = 65136.
    auto d = samples({{101, 500}, {100, 100}});
    decodeScopeSamples(d, static_cast<int32_t>(d.size()));
    ASSERT_EQ(scopeLog.count, 2);
    const auto& a = scopeLog.records[1];
    const auto& b = scopeLog.records[2];
    EXPECT_EQ(a.sampleNumber, 0);
    EXPECT_EQ(a.level, 0);
    EXPECT_EQ(a.value, 1);
    EXPECT_EQ(a.timeDelta, 500);
    EXPECT_EQ(b.sampleNumber, 1);
    EXPECT_EQ(b.level, 1);
    EXPECT_EQ(b.value, 100);
    EXPECT_EQ(b.timeDelta, 65136) << "the 16-bit clock wrapped";
}

TEST_F(ScopeTest, TrailingBytes) {
    auto d = samples({{1, 1}, {2, 2}});
    // The length argument limits the decoding, not the size of the vector, which holds 8 bytes.
    decodeScopeSamples(d, 5);
    EXPECT_EQ(scopeLog.count, 1) << "a single trailing byte is ignored";
    EXPECT_THROW(decodeScopeSamples(d, 6), ProgramError) << "two trailing bytes are not a sample";
    EXPECT_EQ(scopeLog.count, 2) << "the whole sample before it stays";
}

TEST_F(ScopeTest, FileIsWrittenPastAThousandRecordsAndAppendedInTheSameMinute) {
    std::vector<uint8_t> d;
    for (int i = 0; i < 1001; ++i) {
        auto s = samples({{i % 2 ? 150 : 7, i * 10}});
        d.insert(d.end(), s.begin(), s.end());
    }
    decodeScopeSamples(d, static_cast<int32_t>(d.size()));
    // Sample numbers 0 to 1000 have been written out and the log is empty again.
    EXPECT_EQ(scopeLog.count, 0);
    auto lines = readAnsiLines(path()).lines;
    ASSERT_EQ(lines.size(), 1001);
    EXPECT_EQ(lines[0], " 0  7  1  0 ");
    EXPECT_EQ(lines[1], " 1  50  0  10 ");
    EXPECT_EQ(lines[1000], " 1000  7  1  10 ");

    // The next record starts again at sample number 0 in position 1; held records are written
    // at program end into the same minute's file, after the earlier ones.
    auto more = samples({{9, 20000}});
    decodeScopeSamples(more, 4);
    EXPECT_EQ(scopeLog.records[1].sampleNumber, 0);
    flushScopeLog();
    lines = readAnsiLines(path()).lines;
    ASSERT_EQ(lines.size(), 1002);
    EXPECT_EQ(lines[1001], " 0  9  1  10000 ");
    // The file is read raw because the split lines no longer show their CR LF endings.
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().endsWith(" 0  9  1  10000 \r\n"));
}

} // namespace
