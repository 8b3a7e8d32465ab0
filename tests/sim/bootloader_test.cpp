// The simulated ECU's bootloader on its own: entry, handshake, lines, flash image and faults,
// with the clock in the test's hand.
#include "sim/bootloader.h"
#include "support/srecord_files.h"

#include <gtest/gtest.h>

using namespace ecusim;
using Bytes = std::vector<std::uint8_t>;
using Clock = Bootloader::Clock;
using std::chrono::milliseconds;

namespace {

// The fixture below sends these bytes to a bootloader whose guard nobody has set, so they must
// stay equal to its default guard; otherwise every test built on that fixture fails in its
// handshake.
const Bytes guardBytes{0x56, 0x4C, 0x4B, 0x34};

// Each char is converted to an unsigned byte, so a "\xBB" in a text arrives as 0xBB even where
// char is signed.
Bytes bytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

std::string textOf(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Empty pieces are dropped, so the newline that ends the last record adds no line. What is left
// has no line end; the sender adds it again.
std::vector<std::string> fileLines(const QByteArray& text) {
    std::vector<std::string> lines;
    for (const QByteArray& line : text.split('\n'))
        if (!line.isEmpty()) lines.push_back(line.toStdString());
    return lines;
}

// A bootloader that has taken the reboot request and answered "f", ready for lines.
struct ReadyBootloader {
    // The handshake runs at exactly the default restart delay, the earliest moment at which a poke
    // is answered. A constructor cannot use the ASSERT macros, so a failed step is reported but
    // the test goes on.
    ReadyBootloader() {
        EXPECT_TRUE(boot.takeRequest(guardBytes, Bootloader::requestBaud, start));
        EXPECT_EQ(textOf(take("i", Bootloader::defaultRestartDelayMs)), ">");
        EXPECT_EQ(textOf(take("f", Bootloader::defaultRestartDelayMs)), "_");
    }
    // The time counts from the reboot request, not from the previous call. Only the reply is
    // returned; a test that needs consumed, hangUp or restarted has to use line() or boot.take().
    Bytes take(std::string_view text, int atMs = 1000) {
        return boot.take(bytesOf(text), Bootloader::lineBaud, start + milliseconds(atMs)).reply;
    }
    // The newline is what completes a line, so line("") sends an empty line rather than nothing.
    // All lines arrive at the same instant, as no test here depends on time passing between them.
    BootReaction line(const std::string& text) {
        return boot.take(bytesOf(text + "\n"), Bootloader::lineBaud, start + milliseconds(1000));
    }

    Clock::time_point start = Clock::now();
    Bootloader boot;
};

TEST(SimBootloader, ObeysOnlyAGoodGuardAtTheRequestSpeed) {
    struct Case {
        const char* what;
        Bytes data;
        int baud;
        std::optional<BootRequestRefusal> refusal;
    };
    // Each row breaks one rule at most, so the expected reason does not depend on the order in
    // which length, guard and speed are checked.
    const Case cases[] = {
        {"right guard at 115200", guardBytes, 115200, std::nullopt},
        {"wrong guard", {0x56, 0x4C, 0x4B, 0x35}, 115200, BootRequestRefusal::wrongGuard},
        {"right guard at 57600", guardBytes, 57600, BootRequestRefusal::wrongSpeed},
        {"three data bytes", {0x56, 0x4C, 0x4B}, 115200, BootRequestRefusal::wrongLength},
        {"five data bytes", {0x56, 0x4C, 0x4B, 0x34, 0x00}, 115200, BootRequestRefusal::wrongLength},
        {"no data", {}, 115200, BootRequestRefusal::wrongLength},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new bootloader for each row keeps the counts at 0 or 1 and the list of refusals at one
        // entry.
        Bootloader boot;
        EXPECT_EQ(boot.takeRequest(c.data, c.baud, Clock::now()), !c.refusal);
        const BootloaderState state = boot.state();
        EXPECT_EQ(boot.active(), !c.refusal);
        EXPECT_EQ(state.entries, c.refusal ? 0 : 1);
        if (c.refusal) {
            EXPECT_EQ(state.mode, BootMode::firmware);
            EXPECT_EQ(state.refusedRequests, (std::vector<RefusedBootRequest>{{c.data, c.baud, *c.refusal}}));
        } else {
            EXPECT_EQ(state.mode, BootMode::restarting);
            EXPECT_TRUE(state.refusedRequests.empty());
        }
    }
}

TEST(SimBootloader, TheGuardCanBeSet) {
    Bootloader boot;
    EXPECT_EQ(boot.guard(), Bootloader::defaultGuard);
    boot.setGuard({1, 2, 3, 4});
    // The guard that was right before is now refused, so setGuard replaces the default and does
    // not add to it. The refusal does not stop the next request from being obeyed.
    EXPECT_FALSE(boot.takeRequest(guardBytes, 115200, Clock::now()));
    EXPECT_TRUE(boot.takeRequest(Bytes{1, 2, 3, 4}, 115200, Clock::now()));
}

TEST(SimBootloader, AnswersPokesOnlyAfterItsRestartDelay) {
    Bootloader boot;
    boot.setRestartDelayMs(200);
    const auto start = Clock::now();
    // enter() starts the restart directly, with no guard to check.
    boot.enter(57600, start);
    auto take = [&](std::string_view text, int atMs) {
        return textOf(boot.take(bytesOf(text), 57600, start + milliseconds(atMs)).reply);
    };
    // Pokes during the delay are counted but get no reply, and an "f" then is lost. The limit is
    // inclusive: 199 ms is still too early, 200 ms is answered.
    EXPECT_EQ(take("iii", 0), "");
    EXPECT_EQ(take("f", 100), "");
    EXPECT_EQ(take("i", 199), "");
    EXPECT_EQ(boot.state().mode, BootMode::restarting);
    EXPECT_EQ(take("i", 200), ">");
    // Only the two "i" are answered; "x", CR and LF pass without a reply and do not disturb the
    // waiting.
    EXPECT_EQ(take("xi\r\ni", 205), ">>");
    EXPECT_EQ(boot.state().mode, BootMode::waitingForCommand);
    EXPECT_EQ(take("f", 300), "_");
    const BootloaderState state = boot.state();
    EXPECT_EQ(state.mode, BootMode::receivingLines);
    // Three pokes at 0 ms, one each at 199 and 200 ms and two at 205 ms make 7, so the unanswered
    // ones count too.
    EXPECT_EQ(state.pokes, 7);
    EXPECT_EQ(state.speeds, (std::vector<BootSpeed>{{BootMode::restarting, 57600},
                                                    {BootMode::waitingForCommand, 57600},
                                                    {BootMode::receivingLines, 57600}}));
}

TEST(SimBootloader, CharactersAtAnotherSpeedAreGarbled) {
    Bootloader boot;
    // With no delay, the silence below can only come from the speed.
    boot.setRestartDelayMs(0);
    const auto now = Clock::now();
    // The speed given here is the one before the restart; it does not become the speed the
    // bootloader listens at, which stays 57600.
    boot.enter(115200, now);
    const BootReaction reaction = boot.take(bytesOf("iif"), 115200, now);
    EXPECT_TRUE(reaction.reply.empty());
    // Garbled bytes are used up, so the caller must not offer them again. The "f" among them had
    // no effect either, as the next "i" still gets its ">".
    EXPECT_EQ(reaction.consumed, 3u);
    EXPECT_EQ(boot.state().garbledBytes, 3u);
    EXPECT_EQ(boot.state().pokes, 0);
    EXPECT_EQ(textOf(boot.take(bytesOf("i"), 57600, now).reply), ">");
}

TEST(SimBootloader, AGoodFileIsAcknowledgedLineByLineAndProgrammed) {
    const QByteArray binary = fixedFirmware(700);
    for (int width : {2, 3, 4}) {
        SCOPED_TRACE(width);
        ReadyBootloader ready;
        const std::vector<std::string> lines = fileLines(srecCat(binary, width, 0x4000));
        ASSERT_GT(lines.size(), 3u);
        for (std::size_t i = 0; i + 1 < lines.size(); ++i)
            EXPECT_EQ(textOf(ready.line(lines[i]).reply), ".") << i;
        // The termination record, and a framed request glued to it that is not the bootloader's.
        const std::string last = lines.back() + "\n";
        const BootReaction reaction = ready.boot.take(bytesOf(last + "\xBB\x78"), Bootloader::lineBaud,
                                                      ready.start + milliseconds(1000));
        EXPECT_EQ(textOf(reaction.reply), "Programmed successfully! Restarting device....");
        EXPECT_TRUE(reaction.restarted);
        // The two bytes after the newline are left unconsumed, for the caller to pass on to the
        // restarted firmware.
        EXPECT_EQ(reaction.consumed, last.size());

        const BootloaderState state = ready.boot.state();
        EXPECT_EQ(state.mode, BootMode::firmware);
        EXPECT_FALSE(ready.boot.active());
        EXPECT_EQ(state.lines, lines);
        EXPECT_TRUE(state.refusedLines.empty());
        EXPECT_EQ(state.programmings, 1);
        ASSERT_FALSE(state.speeds.empty());
        EXPECT_EQ(state.speeds.back(), (BootSpeed{BootMode::firmware, Bootloader::lineBaud}));
        const Bytes image = ready.boot.flashBytes(0x4000, static_cast<std::size_t>(binary.size()));
        EXPECT_EQ(
            QByteArray(reinterpret_cast<const char*>(image.data()), static_cast<qsizetype>(image.size())),
            binary);
        // The flash holds an entry only for addresses that were written, so an equal size shows
        // that nothing was programmed outside the image.
        EXPECT_EQ(ready.boot.flash().size(), static_cast<std::size_t>(binary.size()));
    }
}

TEST(SimBootloader, LinesMayArriveInPiecesAndEndWithCrLf) {
    ReadyBootloader ready;
    EXPECT_TRUE(ready.take("S1050010AABB").empty());
    // The CR does not end the line; the LF in the next piece does. That piece therefore completes
    // two lines and gets both replies, "." and then the text beginning with "P".
    EXPECT_EQ(textOf(ready.take("85\r")), "");
    EXPECT_EQ(textOf(ready.take("\nS9030000FC\n")).substr(0, 2), ".P");
    EXPECT_EQ(ready.boot.state().lines, (std::vector<std::string>{"S1050010AABB85\r", "S9030000FC"}));
    // The address after the two data bytes was never written and reads as 0xFF.
    EXPECT_EQ(ready.boot.flashBytes(0x10, 3), (Bytes{0xAA, 0xBB, 0xFF}));
}

TEST(SimBootloader, ABadLineGetsNoAcknowledgementAndIsNotProgrammed) {
    ReadyBootloader ready;
    // Lines are numbered from 1, and refused ones keep their number: the last line below is the
    // sixth, not the second.
    ready.boot.setFaults({.refusedLines = {2}});
    EXPECT_EQ(textOf(ready.line("S1050010AABB85").reply), ".");
    EXPECT_EQ(textOf(ready.line("S1050020CCDD31").reply), ""); // good, but refused
    EXPECT_EQ(textOf(ready.line("S1050030CCDD22").reply), ""); // checksum wrong
    EXPECT_EQ(textOf(ready.line("").reply), "");
    EXPECT_EQ(textOf(ready.line(std::string(700, '0')).reply), "");
    EXPECT_EQ(textOf(ready.line("S1050040EEFFCD").reply), ".");
    EXPECT_EQ(ready.boot.state().refusedLines, (std::vector<int>{2, 3, 4, 5}));
    EXPECT_EQ(ready.boot.flash(), (std::map<std::uint32_t, std::uint8_t>{
                                      {0x10, 0xAA}, {0x11, 0xBB}, {0x40, 0xEE}, {0x41, 0xFF}}));
    ASSERT_EQ(ready.boot.state().lines.size(), 6u);
    // The line of 700 characters is kept only up to 601.
    EXPECT_EQ(ready.boot.state().lines[4].size(), 601u);
}

TEST(SimBootloader, ASilentBootloaderNeverAnswers) {
    Bootloader boot;
    boot.setFaults({.silent = true});
    const auto now = Clock::now();
    boot.enter(57600, now);
    EXPECT_TRUE(boot.take(bytesOf("iiiif"), 57600, now + milliseconds(5000)).reply.empty());
    // Being silent, it still counts the four pokes and leaves the restart, but the "f" does not
    // take it on to receiving lines.
    EXPECT_EQ(boot.state().pokes, 4);
    EXPECT_EQ(boot.state().mode, BootMode::waitingForCommand);
}

TEST(SimBootloader, AcknowledgementsStopAfterTheSetLine) {
    ReadyBootloader ready;
    ready.boot.setFaults({.answeredLines = 1});
    EXPECT_EQ(textOf(ready.line("S1050010AABB85").reply), ".");
    EXPECT_EQ(textOf(ready.line("S1050040EEFFCD").reply), "");
    // Even the termination record ends nothing here: it is kept as a line, but the mode stays
    // receivingLines.
    EXPECT_EQ(textOf(ready.line("S9030000FC").reply), "");
    EXPECT_EQ(ready.boot.state().lines.size(), 3u);
    EXPECT_EQ(ready.boot.state().mode, BootMode::receivingLines);
    // Only the two bytes of the answered line are there; the unanswered one was not written.
    EXPECT_EQ(ready.boot.flash().size(), 2u);
}

TEST(SimBootloader, HangsUpAsTheSetLineArrives) {
    ReadyBootloader ready;
    ready.boot.setFaults({.hangUpAtLine = 2});
    EXPECT_EQ(textOf(ready.line("S1050010AABB85").reply), ".");
    const BootReaction reaction = ready.boot.take(bytesOf("S1050040EEFFCD\nS9030000FC\n"),
                                                  Bootloader::lineBaud, ready.start + milliseconds(1000));
    EXPECT_TRUE(reaction.hangUp);
    EXPECT_TRUE(reaction.reply.empty());
    // That is the 14 characters of the second line and its newline; the termination record behind
    // it is not touched.
    EXPECT_EQ(reaction.consumed, 15u);
    // Unlike an unanswered line, the line at which it hangs up is programmed: two bytes from each
    // line.
    EXPECT_EQ(ready.boot.flash().size(), 4u);
    EXPECT_EQ(ready.boot.state().lines.size(), 2u);
}

TEST(SimBootloader, ARestartStartsAFreshSessionButKeepsTheFlash) {
    ReadyBootloader ready;
    EXPECT_EQ(textOf(ready.line("S1050010AABB85").reply), ".");
    ready.boot.enter(57600, ready.start + milliseconds(2000));
    const BootloaderState state = ready.boot.state();
    // The fixture's request was the first entry. This count runs on across restarts, while lines,
    // pokes and speeds begin again.
    EXPECT_EQ(state.entries, 2);
    EXPECT_TRUE(state.lines.empty());
    EXPECT_EQ(state.pokes, 0);
    EXPECT_EQ(state.speeds, (std::vector<BootSpeed>{{BootMode::restarting, 57600}}));
    EXPECT_EQ(ready.boot.flash().size(), 2u);
}

TEST(SimBootloader, ParsesRecordsByItsOwnRules) {
    struct Case {
        std::string_view line;
        bool good;
        char type;
        std::uint32_t address;
        Bytes data;
    };
    // In a bad row only the line and the false matter. Several have a correct checksum, so
    // something else must refuse them: "S4030000FC" its type, "S10200FD" a count of 2, too small
    // for two address bytes and the checksum. In "S1050010AABB85" the bytes before the checksum
    // add up to 0x17A, and the complement of 0x7A is 0x85.
    const Case cases[] = {
        {"S1050010AABB85", true, '1', 0x10, {0xAA, 0xBB}},
        {"S1050010aabb85\r", true, '1', 0x10, {0xAA, 0xBB}},
        {"S2060100100102E5", true, '2', 0x010010, {0x01, 0x02}},
        {"S30601000010AAB0", false, '3', 0, {}},
        {"S3070100001001AA3C", true, '3', 0x01000010, {0x01, 0xAA}},
        {"S0030000FC", true, '0', 0, {}},
        {"S503000AF2", true, '5', 0x000A, {}},
        {"S804000000FB", true, '8', 0, {}},
        {"S70500000000FA", true, '7', 0, {}},
        {"S9030000FC", true, '9', 0, {}},
        {"S4030000FC", false, '4', 0, {}},
        {"S9030000FD", false, '9', 0, {}},
        {"S9040000FC", false, '9', 0, {}},
        {"S9030000F", false, '9', 0, {}},
        {"S903000XFC", false, '9', 0, {}},
        {"S10200FD", false, '1', 0, {}},
        {"s9030000FC", false, '9', 0, {}},
        {"S903", false, '9', 0, {}},
        {"", false, '0', 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.line));
        const std::optional<SimRecord> record = parseSimRecord(c.line);
        ASSERT_EQ(record.has_value(), c.good);
        if (!record) continue;
        EXPECT_EQ(record->type, c.type);
        EXPECT_EQ(record->address, c.address);
        EXPECT_EQ(record->data, c.data);
    }
}

} // namespace
