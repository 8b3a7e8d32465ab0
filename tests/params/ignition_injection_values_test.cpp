// Typed values of the Ignition, Ign2 and Injection pages as they go on the line, and answers as
// they come back into the boxes, under both decimal separators: tags scale them, and a value
// between two steps of its parameter or one a signed 16-bit read would not give back is refused
// before anything is sent.
#include "link/binding.h"
#include "params/correctiontables.h"
#include "params/frmVlk4Ign2.h"
#include "params/frmVlk4IgnPar.h"
#include "params/frmVlk4InjPar.h"
#include "params/page_trace.h"
#include "support/events.h"
#include "support/separators.h"
#include "support/user_input.h"

#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

// Checks the value path of three parameter pages in both directions against one in-memory line.
// The write test types into a box, calls the page's WriteAll and compares the exact frames sent,
// or for a refusal the single prompt shown. The answer test first calls ReadAll on the pages, then
// feeds value frames by offset and compares the box texts. It ends by writing the Ign2 page back,
// so that reading and writing are shown to agree. The cases of a test share one window, so what a
// box holds carries over unless it is cleared.
class IgnitionInjectionValues : public WindowTest<frmVlk4parameters, SeparatorTest> {
  protected:
    IgnitionInjectionValues() { host.port.setPortOpen(true); }
    frmVlk4parameters& window() { return frmVlk4parameters::load(); }
    // Takes the frames off the line, so each call returns only what was written since the one
    // before.
    std::vector<std::string> frames() { return takeSentFrameTexts(host.port); }

    FakeHost host;
    ScriptedPrompts prompts;
    FastPacer pacer;
};

enum class Page { Ignition, Ign2, Injection };

struct ValueCase {
    const char* name;
    Page page;
    // Looked up through the window when the case runs, because the table is built before window()
    // is called.
    std::function<QLineEdit*(frmVlk4parameters&)> box;
    const char* typed;               // "." as the decimal point: typed with the system's separator
    std::vector<std::string> frames; // empty: refused
};

// The callers use the result unchecked, so a new Page value needs its own case here.
ParameterPage* pageOf(frmVlk4parameters& w, Page page) {
    switch (page) {
    case Page::Ignition:
        return w.fIgnPar();
    case Page::Ign2:
        return w.fIgnPar2();
    case Page::Injection:
        return w.fInjPar();
    }
    return nullptr;
}

TEST_P(IgnitionInjectionValues, TypedValuesGoOnTheLineScaledAndRoundedOrAreRefused) {
    // The inner lambda captures i by value because it is stored in the case and called after ign
    // has returned.
    const auto ign = [](int i) {
        return [i](frmVlk4parameters& w) { return w.fIgnPar()->txtValue[size_t(i)]; };
    };
    // Sixteen boxes make one table and each point takes four bytes: index 48 is point 0 of the
    // fourth table at 8802 (62 22 on the line), and index 53 is five points on, at 8822 (76 22).
    const auto ign2Map = [](int i) {
        return [i](frmVlk4parameters& w) { return w.fIgnPar2()->tables->TextCorMap[size_t(i)]; };
    };
    // The x value sits two bytes below the correction of the same point: index 0 here is 8500,
    // while index 0 of ign2Map is 8502. Index 32 opens the third table, at 8700.
    const auto ign2Sector = [](int i) {
        return [i](frmVlk4parameters& w) { return w.fIgnPar2()->tables->TextCorSector[size_t(i)]; };
    };
    // A write frame holds the offset low byte first, the size, then the value high byte first. So
    // 2.5 in tenths at 7508 gives 54 1D, 02 00, 00 19, and 2.5 s is sent as 2500 in four bytes, 00
    // 00 09 C4. The "u" frame follows the value. In tenths 3276.7 is 32767 and still fits, while
    // 3276.8 is 32768 and does not.
    const ValueCase cases[] = {
        {"ignition offset", Page::Ignition, ign(2), "2.5", {"W 54 1D 02 00 00 19", "u 10 00"}},
        {"knock correction, point 0", Page::Ign2, ign2Map(48), "-1.5", {"W 62 22 02 00 FF F1", "u 10 00"}},
        {"knock correction, point 5", Page::Ign2, ign2Map(53), "-1.5", {"W 76 22 02 00 FF F1", "u 10 00"}},
        {"engine temperature x in tenths",
         Page::Ign2,
         ign2Sector(0),
         "85.5",
         {"W 34 21 02 00 03 57", "u 10 00"}},
        {"K-type x in whole counts", Page::Ign2, ign2Sector(32), "85", {"W FC 21 02 00 00 55", "u 10 00"}},
        {"K-type x between two whole counts", Page::Ign2, ign2Sector(32), "85.5", {}},
        {"K-type x a tenth off a whole count", Page::Ign2, ign2Sector(32), "84.9", {}},
        {"start-help time in seconds",
         Page::Injection,
         [](frmVlk4parameters& w) { return w.fInjPar()->txtValue[0]; },
         "2.5",
         {"W 8C 13 04 00 00 00 09 C4", "u 08 00"}},
        {"intake air injection correction, point 0",
         Page::Injection,
         [](frmVlk4parameters& w) { return w.fInjPar()->tables->TextCorMap[16]; },
         "-12.5",
         {"W D6 17 02 00 FF 83", "u 08 00"}},
        {"intake air injection correction, point 15",
         Page::Injection,
         [](frmVlk4parameters& w) { return w.fInjPar()->tables->TextCorMap[31]; },
         "-12.5",
         {"W 12 18 02 00 FF 83", "u 08 00"}},
        {"firing order beyond 16 bits", Page::Ignition, ign(3), "40000", {}},
        {"cylinder correction 4000 tenths", Page::Ignition, ign(15), "4000", {}},
        {"correction one count past the signed range", Page::Ign2, ign2Map(0), "3276.8", {}},
        {"correction at the top of the signed range",
         Page::Ign2,
         ign2Map(0),
         "3276.7",
         {"W 36 21 02 00 7F FF", "u 10 00"}},
        {"correction at the bottom of the signed range",
         Page::Ign2,
         ign2Map(0),
         "-3276.8",
         {"W 36 21 02 00 80 00", "u 10 00"}},
        {"text that is no number", Page::Ign2, ign2Map(0), "1x", {}},
    };
    frmVlk4parameters& w = window();
    for (const ValueCase& c : cases) {
        QLineEdit* box = c.box(w);
        box->clear();
        typeInto(box, local(c.typed));
        // Cleared after the typing, so that only prompts raised by the write are counted.
        prompts.seen.clear();
        const int16_t result = pageOf(w, c.page)->WriteAll();
        // For a refused value the expected list is empty, so a lone "u" frame would fail here too.
        EXPECT_EQ(frames(), c.frames) << c.name;
        EXPECT_TRUE(runQueuedPrompts()); // what the event loop shows once the transfer has returned
        if (c.frames.empty()) {
            EXPECT_NE(result, sequenceDone) << c.name;
            // Stops the test on any other count, since the next line reads the first prompt.
            ASSERT_EQ(prompts.seen.size(), 1u) << c.name;
            const QString message = prompts.seen[0].text;
            // The message must name the page, the box and the text as typed, which a refusal
            // leaves in the box.
            EXPECT_TRUE(message.contains(pageOf(w, c.page)->windowTitle() + ": " + controlCaption(box)) &&
                        message.contains(box->text()))
                << message.toStdString();
        } else {
            EXPECT_EQ(result, sequenceDone) << c.name;
        }
        box->clear(); // the next case writes its own box alone
    }
}

struct AnswerCase {
    const char* name;
    Page page;
    std::function<QLineEdit*(frmVlk4parameters&)> box;
    // The same parameter addresses as in the write cases, in decimal: 7508 is 0x1D54.
    int offset;
    // The value bytes alone, high byte first; the loop puts the offset in front.
    Bytes answer;
    const char* shown; // "." as the decimal point
};

TEST_P(IgnitionInjectionValues, AnswersComeBackScaledAndSigned) {
    // FF F1 appears with both readings: as a signed value in tenths it is -15, shown as -1.5, and
    // as an unsigned one it is 65521.
    const AnswerCase cases[] = {
        {"ignition offset",
         Page::Ignition,
         [](frmVlk4parameters& w) { return w.fIgnPar()->txtValue[2]; },
         7508,
         {0x00, 0x19},
         "2.5"},
        {"negative cylinder correction",
         Page::Ignition,
         [](frmVlk4parameters& w) { return w.fIgnPar()->txtValue[15]; },
         7560,
         {0xFF, 0xF1},
         "-1.5"},
        {"missing tooth angle, unsigned",
         Page::Ignition,
         [](frmVlk4parameters& w) { return w.fIgnPar()->TextTrigDeg[4]; },
         1026,
         {0xFF, 0xF1},
         "65521"},
        {"knock correction",
         Page::Ign2,
         [](frmVlk4parameters& w) { return w.fIgnPar2()->tables->TextCorMap[50]; },
         8810,
         {0xFF, 0xF1},
         "-1.5"},
        {"K-type x",
         Page::Ign2,
         [](frmVlk4parameters& w) { return w.fIgnPar2()->tables->TextCorSector[32]; },
         8700,
         {0x00, 0x56},
         "86"},
        {"start-help time",
         Page::Injection,
         [](frmVlk4parameters& w) { return w.fInjPar()->txtValue[0]; },
         5004,
         {0x00, 0x00, 0x09, 0xC4},
         "2.5"},
        {"intake air injection correction",
         Page::Injection,
         [](frmVlk4parameters& w) { return w.fInjPar()->tables->TextCorMap[16]; },
         6102,
         {0xFF, 0x83},
         "-12.5"},
    };
    frmVlk4parameters& w = window();
    for (Page page : {Page::Ignition, Page::Ign2, Page::Injection})
        pageOf(w, page)->ReadAll();
    // Drops the read requests, so that the frames taken at the end come from the write alone.
    takeSentFrames(host.port);
    for (const AnswerCase& c : cases) {
        // An answer carries the offset low byte first and no size, unlike a write.
        Bytes data{uint8_t(c.offset & 0xFF), uint8_t(c.offset >> 8)};
        data.insert(data.end(), c.answer.begin(), c.answer.end());
        receiveFrame(host.port, msgParamValue, data);
        EXPECT_EQ(c.box(w)->text(), local(c.shown)) << c.name;
    }
    // Written back, each sends what it was answered.
    EXPECT_EQ(w.fIgnPar2()->WriteAll(), sequenceDone);
    // Index 50 is point 2 of the fourth table, 8802 + 8 = 8810, hence 6A 22. The two frames are
    // searched for, so their order and any other frames do not matter.
    const std::vector<std::string> sent = frames();
    EXPECT_NE(std::find(sent.begin(), sent.end(), "W 6A 22 02 00 FF F1"), sent.end());
    EXPECT_NE(std::find(sent.begin(), sent.end(), "W FC 21 02 00 00 56"), sent.end());
}

// Without an instantiation neither TEST_P body would run.
INSTANTIATE_FOR_BOTH_SEPARATORS(IgnitionInjectionValues);

} // namespace
