// Values of the idle, anti-lag and xMap pages both ways under either decimal separator: typed
// text to the bytes on the line, stored bytes to the text shown, and the texts a write refuses.
#include "params/frmVlk4ALSpar.h"
#include "params/frmVlk4IdlePar.h"
#include "params/frmVlk4_xMapSettings.h"
#include "params/page_rows.h"
#include "support/events.h"
#include "support/user_input.h"

#include <QPushButton>
#include <functional>

namespace {

// Sends texts and bytes through the idle and anti-lag pages and compares what comes out at the
// other end, once for each decimal separator. Tables of cases name a box and a button through
// small functions that look them up in the window when the case runs. Typed text is scaled to a
// whole number and sent high byte first, and stored bytes take the way back. Cases share pages and
// buttons, so the write loops reset their box before the next case.
class IdleAlsValues : public PageFixture<SeparatorTest> {};

using ControlOf = std::function<QWidget*(frmVlk4parameters&)>;
using ButtonOf = std::function<QPushButton*(frmVlk4parameters&)>;

// The array and the index are captured by value, so the returned function stays valid after this
// call. The control itself is looked up only when a window is passed in.
ControlOf idleControl(std::vector<QLineEdit*> frmVlk4IdlePar::*array, int index) {
    return [=](frmVlk4parameters& w) { return (w.fIdlePar()->*array)[size_t(index)]; };
}
ControlOf alsControl(std::vector<QLineEdit*> frmVlk4ALSpar::*array, int index) {
    return [=](frmVlk4parameters& w) { return (w.fALSPar()->*array)[size_t(index)]; };
}
ButtonOf idleButton(QPushButton* frmVlk4IdlePar::*button) {
    return [=](frmVlk4parameters& w) { return w.fIdlePar()->*button; };
}
ButtonOf alsButton(QPushButton* frmVlk4ALSpar::*button) {
    return [=](frmVlk4parameters& w) { return w.fALSPar()->*button; };
}

// Boost and enrichment values are scaled by 1000, so 1.25 becomes 1250, or 04 E2. Temperatures and
// the retard are scaled by 10, so 95.5 becomes 955, or 03 BB. Negative values go out in two's
// complement: -0.25 is -250, or FF 06. The idle block is also followed by a "u 04 00" frame, which
// the boost, enrichment and ALS writes here do not have.
TEST_P(IdleAlsValues, TypedValuesGoOutScaledByTheirTags) {
    struct Case {
        const char* name;
        ControlOf box;
        const char* typed; // "." is the system's separator
        ButtonOf write;
        std::vector<std::string> frames;
    };
    const Case cases[] = {
        {"boost setpoint",
         idleControl(&frmVlk4IdlePar::txtBoostSetNormal, 0),
         "1.25",
         idleButton(&frmVlk4IdlePar::btnWriteBoost),
         {"W 4400 04 E2"}},
        {"race setpoint",
         idleControl(&frmVlk4IdlePar::txtBoostSetRace, 19),
         "2.5",
         idleButton(&frmVlk4IdlePar::btnWriteBoost),
         {"W 4478 09 C4"}},
        {"throttle enrichment",
         idleControl(&frmVlk4IdlePar::txtThrAE, 0),
         "0.5",
         idleButton(&frmVlk4IdlePar::btnWriteThrEnrich),
         {"W 4500 01 F4"}},
        {"negative enrichment",
         idleControl(&frmVlk4IdlePar::txtThrAE, 9),
         "-0.25",
         idleButton(&frmVlk4IdlePar::btnWriteThrEnrich),
         {"W 4518 FF 06"}},
        {"hot temperature",
         idleControl(&frmVlk4IdlePar::TextIdle, 2),
         "-10",
         idleButton(&frmVlk4IdlePar::btnWriteIdle),
         {"W 4312 FF 9C", "u 04 00"}},
        {"ignition retard",
         alsControl(&frmVlk4ALSpar::TextALSpar, 8),
         "12.5",
         alsButton(&frmVlk4ALSpar::btnWrite),
         {"W 832 00 7D"}},
        {"max water temperature",
         alsControl(&frmVlk4ALSpar::TextALSpar, 14),
         "95.5",
         alsButton(&frmVlk4ALSpar::btnWrite),
         {"W 850 03 BB"}},
    };
    for (const Case& c : cases)
        for (const QString& typed : {local(c.typed), QString(c.typed).replace('.', otherSeparator())}) {
            frmVlk4parameters& w = window();
            auto* box = static_cast<QLineEdit*>(c.box(w));
            box->clear();
            typeInto(box, typed);
            c.write(w)->click();
            EXPECT_EQ(frames(), c.frames) << c.name << " " << typed;
            // Cases share write buttons. If the first boost box stayed known, the race case would
            // send it too and its frame list would not match.
            setControlKnown(box, false);
            box->clear();
        }
}

// The same bytes FF 9C are shown in two ways: the cold temperature is unsigned, so 65436 gives
// 6543.6, while the hot one is signed, so -100 gives -10. The rpm and cut delay cases are not
// scaled.
TEST_P(IdleAlsValues, StoredValuesAreShownScaledByTheirTags) {
    struct Case {
        const char* name;
        ButtonOf read;
        int offset;
        std::vector<uint8_t> stored;
        ControlOf box;
        const char* shown; // "." is the system's separator
    };
    const Case cases[] = {
        {"boost setpoint",
         idleButton(&frmVlk4IdlePar::btnReadBoost),
         4400,
         {0x03, 0x84},
         idleControl(&frmVlk4IdlePar::txtBoostSetNormal, 0),
         "0.9"},
        {"cold temperature, unsigned",
         idleButton(&frmVlk4IdlePar::btnReadIdle),
         4308,
         {0xFF, 0x9C},
         idleControl(&frmVlk4IdlePar::TextIdle, 1),
         "6543.6"},
        {"hot temperature, signed",
         idleButton(&frmVlk4IdlePar::btnReadIdle),
         4312,
         {0xFF, 0x9C},
         idleControl(&frmVlk4IdlePar::TextIdle, 2),
         "-10"},
        {"throttle enrichment",
         idleButton(&frmVlk4IdlePar::btnReadThrEnrich),
         4500,
         {0x01, 0xF4},
         idleControl(&frmVlk4IdlePar::txtThrAE, 0),
         "0.5"},
        {"min water temperature",
         alsButton(&frmVlk4ALSpar::btnRead),
         848,
         {0xFF, 0xE2},
         alsControl(&frmVlk4ALSpar::TextALSpar, 12),
         "-3"},
        {"max ALS rpm",
         alsButton(&frmVlk4ALSpar::btnRead),
         822,
         {0x1B, 0x58},
         alsControl(&frmVlk4ALSpar::TextALSpar, 13),
         "7000"},
        {"cut delay",
         alsButton(&frmVlk4ALSpar::bnReadFltshift),
         906,
         {0xFF, 0xFF},
         alsControl(&frmVlk4ALSpar::txtFlatShift, 1),
         "-1"},
    };
    for (const Case& c : cases) {
        frmVlk4parameters& w = window();
        // The request has to be pending before the answer comes, so the matching read button is
        // clicked first.
        c.read(w)->click();
        answer(c.offset, c.stored);
        auto* box = static_cast<QLineEdit*>(c.box(w));
        EXPECT_EQ(box->text(), local(c.shown)) << c.name;
        EXPECT_TRUE(controlKnown(box)) << c.name;
    }
}

// Two entries mean the same to the user but have different indexes. A selector that looked its
// entry up by text could turn a stored 7 into a 6, so both have to survive a round trip.
TEST_P(IdleAlsValues, InputSelectorsKeepBothAllwaysOffEntries) {
    frmVlk4parameters& w = window();
    struct Case {
        QPushButton* read;
        int offset;
        QComboBox* selector;
        QPushButton* write;
    };
    const Case cases[] = {
        {w.fALSPar()->btnReadLaunch, 1158, w.fALSPar()->ComboLaunchIO[0], w.fALSPar()->btnWriteLaunch},
        {w.fIdlePar()->btnReadIdle, 4336, w.fIdlePar()->ComboIdleRaceIO[0], w.fIdlePar()->btnWriteIdle},
    };
    for (const Case& c : cases) {
        c.read->click();
        answer(c.offset, {7});
        EXPECT_EQ(c.selector->currentIndex(), 7);
        EXPECT_EQ(c.selector->currentText(), "Allways OFF");
        // Drops the read requests, so that the first frame taken after the write is the
        // selector's.
        frames();
        for (int entry : {6, 7}) {
            choose(c.selector, entry);
            c.write->click();
            const std::vector<std::string> sent = frames();
            ASSERT_FALSE(sent.empty());
            // Compares just the first frame, as the idle write is followed by its group code. The
            // fixed "0" gives the two-digit byte for one-digit entries such as these.
            EXPECT_EQ(sent[0], "W " + std::to_string(c.offset) + " 0" + std::to_string(entry));
        }
    }
}

TEST_P(IdleAlsValues, TextsThatDoNotReadBackTheSameAreRefused) {
    struct Case {
        ControlOf box;
        const char* page;
        const char* control;
        const char* text;
        ButtonOf write;
    };
    // The limits follow from scale and sign: -10 cannot be held by the unsigned cold temperature,
    // 65.536 becomes 65536 and is one too many for a word, and 40 becomes 40000, above the 32767
    // of a signed enrichment value. "2.5.1" is not a number at all.
    const Case cases[] = {
        {idleControl(&frmVlk4IdlePar::TextIdle, 1), "Idle", "Idle parameters / Cold temperature", "-10",
         idleButton(&frmVlk4IdlePar::btnWriteIdle)},
        {idleControl(&frmVlk4IdlePar::txtBoostSetNormal, 3), "Idle",
         "Boost controller Setpoints / Normal / 2000", "65.536", idleButton(&frmVlk4IdlePar::btnWriteBoost)},
        {idleControl(&frmVlk4IdlePar::txtThrAE, 2), "Idle", "Throttle Enrichment / ms / 75", "40",
         idleButton(&frmVlk4IdlePar::btnWriteThrEnrich)},
        {alsControl(&frmVlk4ALSpar::TextALSpar, 0), "ALS", "ALS Parameters / Enable", "300",
         alsButton(&frmVlk4ALSpar::btnWrite)},
        {alsControl(&frmVlk4ALSpar::TextLaunchPar, 2), "ALS", "LAUNCH Parameters / Cut Percent 0-100%",
         "2.5.1", alsButton(&frmVlk4ALSpar::btnWriteLaunch)},
    };
    for (const Case& c : cases) {
        frmVlk4parameters& w = window();
        auto* box = static_cast<QLineEdit*>(c.box(w));
        const QString text = local(c.text);
        box->setText(text);
        // The text was set from code and not typed, so the box is marked as known by hand. A write
        // skips an unknown box, and the refusal under test would not come up.
        setControlKnown(box, true);
        prompts.seen.clear();
        c.write(w)->click();
        EXPECT_TRUE(frames().empty()) << c.control;
        EXPECT_TRUE(runQueuedPrompts()); // what the event loop shows once the transfer has returned
        ASSERT_EQ(prompts.seen.size(), 1u) << c.control;
        const QString message = prompts.seen[0].text;
        // The text is quoted as it stands in the box, with the local separator, and not as a
        // converted number.
        EXPECT_TRUE(message.contains(c.page) && message.contains(c.control) &&
                    message.contains('"' + text + '"'))
            << message.toStdString();
        // Leaves no refused text behind for a later case that writes from the same page.
        setControlKnown(box, false);
        box->clear();
    }
}

INSTANTIATE_FOR_BOTH_SEPARATORS(IdleAlsValues);

} // namespace
