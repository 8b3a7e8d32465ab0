// The older settings window's read-all on an ECU of the older protocol: what goes on the line,
// its pauses, its progress and the live poll around it.
#include "data/globals.h"
#include "legacy/frmMisc.h"
#include "link/host.h"
#include "link/sequence.h"
#include "platform/pacer.h"
#include "support/fake_host.h"
#include "support/memory_line.h"
#include "support/separators.h"
#include "support/window_test.h"

#include <QTimer>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Rows that are not the pacer's (poll changes, captions), each kept with the number of pacer
// rows before it, so that the two merge into one table in the order things happened.
struct Marks {
    // Not owned. While it is null, rows are filed under position 0.
    const RecordingPacer* pacer = nullptr;
    std::vector<std::pair<size_t, std::string>> rows;
    void add(const std::string& row) { rows.emplace_back(pacer ? pacer->entries().size() : 0, row); }
    // A row filed under n comes out just before table row n. With the table {"sleep 30"} and the
    // rows (0, "poll off") and (1, "poll on"), the result is poll off, sleep 30, poll on. The
    // counts come from entries() and are used as positions in the table, so the two must match row
    // for row.
    std::vector<std::string> mergedWith(const std::vector<std::string>& table) const {
        std::vector<std::string> out;
        size_t m = 0;
        // The loop goes one past the table's end so that rows added after the last pacer row are
        // not lost.
        for (size_t i = 0; i <= table.size(); ++i) {
            for (; m < rows.size() && rows[m].first == i; ++m)
                out.push_back(rows[m].second);
            if (i < table.size()) out.push_back(table[i]);
        }
        return out;
    }
};

// The main window's poll as the read-all sees it.
struct PollHost : FakeHost {
    explicit PollHost(Marks& m) : marks(m) {}
    bool livePollActive() const override { return pollOn; }
    // Every call is recorded, even one that changes nothing, so a needless switch would show up as
    // an extra row.
    void setLivePollActive(bool active) override {
        pollOn = active;
        marks.add(active ? "poll on" : "poll off");
    }
    int livePollInterval() const override { return interval; }
    void setLivePollInterval(int ms) override {
        interval = ms;
        marks.add("poll every " + std::to_string(ms));
    }
    Marks& marks;
    bool pollOn = true;
    // The interval that a run has to put back: the tests expect "poll every 200" at the end.
    int interval = 200;
};

class OlderReadAll : public WindowTest<frmMisc, SeparatorTest> {
  protected:
    OlderReadAll() {
        marks.pacer = &pacer;
        host.port.setPortOpen(true);
        frmMisc& w = frmMisc::load();
        // The load starts this timer. It is stopped so that no tick can fall into a run and add to
        // the rows.
        w.TimerInitialGetData->stop();
        // Connected after the load, so the window's first title is not recorded. Qt emits this
        // signal only when the title really changes, so setting the same caption twice gives one
        // row.
        QObject::connect(&w, &QWidget::windowTitleChanged, &w,
                         [this](const QString& t) { marks.add("caption " + t.toStdString()); });
        // A check on every write: it adds nothing while the interval is 500. Otherwise the extra
        // row makes the comparison with the expected run fail.
        QObject::connect(&host.port, &MemorySerialPort::written, &host.port, [this] {
            if (host.interval != 500) marks.add("a request while the poll keeps its own interval");
        });
        // Both records are emptied together, because the marks hold positions counted in the
        // pacer's rows.
        pacer.clear();
        marks.rows.clear();
    }

    // The order of these members matters: host keeps a reference to marks, and pacer is given
    // host's port, so each must be built after what it uses and destroyed before it.
    Marks marks;
    PollHost host{marks};
    RecordingPacer pacer{&host.port};
};

// Builds the pacer row for one request: the letter, the offset with its low byte first, then AD
// for 'R' or AA for any other letter. Offset 507 is 0x1FB, so frame('R', 507) gives "write 52 FB
// 01 AD"; frame('U', 1005) gives "write 55 ED 03 AA".
std::string frame(char letter, int offset) {
    char text[32];
    std::snprintf(text, sizeof text, "write %02X %02X %02X %s", unsigned(letter), unsigned(offset & 0xFF),
                  unsigned(offset >> 8), letter == 'R' ? "AD" : "AA");
    return text;
}

TEST_P(OlderReadAll, WhileTheFramedProtocolIsOnItReturnsAtOnce) {
    // newCommunication is left as the fixture has it; the other tests set it to 0 to get past this
    // early return. Neither the poll nor the title may be touched.
    frmMisc::loaded()->btnLoad_Click();
    EXPECT_TRUE(pacer.table().empty());
    EXPECT_TRUE(marks.rows.empty());
    EXPECT_EQ(frmMisc::loaded()->windowTitle(), "Misc");
}

TEST_P(OlderReadAll, AnotherTransferRunningKeepsItFromStarting) {
    newCommunication = 0;
    // The object stands for another transfer for as long as it lives. The refusal goes to the
    // host's caption, not to this window's title.
    SequenceRun other;
    frmMisc::loaded()->btnLoad_Click();
    EXPECT_TRUE(pacer.table().empty());
    EXPECT_EQ(host.caption, sequenceBusyText);
    EXPECT_TRUE(host.pollOn);
}

TEST_P(OlderReadAll, ItRequestsEverySettingInOrderWithItsPausesAndProgress) {
    newCommunication = 0;
    frmMisc::loaded()->btnLoad_Click();
    const std::vector<std::string> actual = marks.mergedWith(pacer.table());

    // The expected run.
    const auto caption = [&](double figure) {
        // QString::number() writes a point, and local() turns it into the separator under test.
        // This matters for half steps such as 70.5.
        return "caption Receiving data from target device!:  Loading.. " +
               local(QString::number(figure)).toStdString() + "%";
    };
    // The poll is switched off and slowed before anything is written, and the single byte 65, the
    // letter "e", goes out ahead of the requests.
    std::vector<std::string> expected = {"poll off", "poll every 500", caption(0), "sleep 30",
                                         "write 65", "pump",           "sleep 150"};
    // One expected request with what follows it. A figure is shown straight after the write and
    // afterLoop only after the pause; -1 means no caption. secondPause adds one more sleep,
    // without a pump.
    struct Request {
        int offset;
        char letter = 'R';
        double figure = -1;
        double afterLoop = -1;
        bool secondPause = false;
    };
    std::vector<Request> requests = {{507, 'R', 10},           {508}, {509}, {510, 'R', 12},
                                     {511, 'R', -1, -1, true}, {512}, {971}, {346}};
    // Offsets 392 to 396 with 16% to 20%. The last one asks for 20% again after its pause, which
    // adds no row because that caption is already showing.
    for (int i = 0; i < 5; ++i)
        requests.push_back({392 + i, 'R', 16.0 + i, i == 4 ? 20.0 : -1, i == 4});
    requests.insert(requests.end(), {{14}, {1027}, {367}});
    // Offsets 558 to 573 run from 45% to 60%, and the next figure is 12%. The figures are fixed
    // for each step and not worked out from the number of requests done.
    for (int i = 0; i < 16; ++i)
        requests.push_back({558 + i, 'R', 45.0 + i, -1, i == 15});
    requests.insert(requests.end(), {{345},
                                     {1026, 'R', 12},
                                     {1, 'R', 20},
                                     {497, 'R', 22},
                                     {496},
                                     {498, 'R', -1, -1, true},
                                     {399, 'R', 25}});
    for (int i = 0; i < 16; ++i)
        requests.push_back({540 + i, 'R', 25.0 + i});
    requests.insert(requests.end(), {{518}, {516}, {517, 'R', 43}, {969}, {970}, {979, 'R', 45}});
    // Dividing by 2.0 keeps the halves: the sixteen figures run from 70 to 77.5.
    for (int i = 0; i < 16; ++i)
        requests.push_back({950 + i, 'R', i / 2.0 + 70});
    // Some offsets come up a second time in this list, such as 367, 971, 972 and 1026. Each is a
    // request of its own on the line, so the repeats have to stay.
    requests.insert(requests.end(), {{967},
                                     {968},
                                     {972},
                                     {977},
                                     {978, 'R', 87},
                                     {503},
                                     {502},
                                     {504},
                                     {505, 'R', 90},
                                     {515},
                                     {980, 'R', 91},
                                     {982},
                                     {981},
                                     {983},
                                     {984, 'R', 92},
                                     {985},
                                     {986},
                                     {987, 'R', 93},
                                     {1005, 'U', -1, -1, true},
                                     {500},
                                     {501},
                                     {520},
                                     {521},
                                     {522, 'R', 94},
                                     {1002},
                                     {1000, 'U'},
                                     {514},
                                     {513},
                                     {365},
                                     {366},
                                     {11},
                                     {12},
                                     {367, 'R', 95},
                                     {13},
                                     {10},
                                     {9},
                                     {8},
                                     {1026},
                                     {971},
                                     {972},
                                     {973},
                                     {974},
                                     {361}});
    // The first figure, 95%, is already showing from offset 367, so the first new caption here is
    // 95.5%.
    for (int i = 0; i < 10; ++i)
        requests.push_back({350 + i, 'R', i / 2.0 + 95, -1, i == 9});
    requests.insert(requests.end(), {{1028}, {1029}});
    // Catches a slip in the table above before it turns up as a long mismatch between the two
    // runs.
    ASSERT_EQ(requests.size(), 132u);
    // A caption set to the text it already shows changes nothing to see.
    std::string shown = caption(0);
    const auto show = [&](double figure) {
        if (caption(figure) != shown) expected.push_back(shown = caption(figure));
    };
    for (size_t k = 0; k < requests.size(); ++k) {
        const Request& r = requests[k];
        expected.push_back(frame(r.letter, r.offset));
        if (r.figure >= 0) show(r.figure);
        // The pause stands between requests, so the last one has none and the run goes from its
        // write straight to switching the poll back on.
        if (k + 1 < requests.size()) expected.insert(expected.end(), {"sleep 150", "pump"});
        if (r.afterLoop >= 0) show(r.afterLoop);
        if (r.secondPause) expected.push_back("sleep 150");
    }
    // The poll is switched on first, then gets its old interval back, and the closing caption
    // comes last.
    expected.insert(expected.end(), {"poll on", "poll every 200",
                                     "caption Receiving data from target device!:  Received 100%"});
    EXPECT_EQ(actual, expected);
    EXPECT_TRUE(host.pollOn);
    EXPECT_EQ(host.interval, 200);
}

TEST_P(OlderReadAll, ALineGonePartWayEndsItThereAndSaysWhere) {
    newCommunication = 0;
    for (const LineEnding& c : lineEndings()) {
        SCOPED_TRACE(c.name);
        // The ending before this one may have left the port closed. All endings share one window
        // and host, so the poll and both records are reset here as well.
        if (!host.port.portOpen()) host.port.setPortOpen(true);
        host.pollOn = true;
        pacer.clear();
        marks.rows.clear();
        // The line goes with the fourth write: "e" and three requests.
        int writes = 0;
        const QMetaObject::Connection watch =
            QObject::connect(&host.port, &MemorySerialPort::written, &host.port, [&] {
                // Counts "e", 507, 508 and 509. The line is ended from inside the signal for the
                // fourth write, so the read-all is still in the middle of its run.
                if (++writes == 4) c.end(host.port);
            });
        frmMisc::loaded()->btnLoad_Click();
        // The handler holds references to writes and c, which belong to this pass, so it must be
        // gone before the next one.
        QObject::disconnect(watch);

        const std::string loading = "caption Receiving data from target device!:  Loading.. ";
        // The pause after the fourth write still runs, and then no request for 510 follows. The
        // message names 10%, the last figure shown, and the poll is restored before it just as
        // after a full run.
        EXPECT_EQ(marks.mergedWith(pacer.table()),
                  (std::vector<std::string>{
                      "poll off",       "poll every 500",
                      loading + "0%",   "sleep 30",
                      "write 65",       "pump",
                      "sleep 150",      frame('R', 507),
                      loading + "10%",  "sleep 150",
                      "pump",           frame('R', 508),
                      "sleep 150",      "pump",
                      frame('R', 509),  "sleep 150",
                      "pump",           "poll on",
                      "poll every 200", "caption Transfer stopped at 10%: " + c.why.toStdString()}));
        // The run must be given up on this path too, or the next read-all would be refused as
        // busy.
        EXPECT_FALSE(SequenceRun::running());
    }
}

TEST_P(OlderReadAll, AClosedPortAsksForNothingAndSaysSo) {
    newCommunication = 0;
    host.port.setPortOpen(false);
    frmMisc::loaded()->btnLoad_Click();
    // Not even the first byte or a pause is recorded, so the port is checked before the transfer
    // begins. This message goes to the window's own title.
    EXPECT_TRUE(pacer.table().empty());
    EXPECT_EQ(frmMisc::loaded()->windowTitle(), notConnectedText);
    EXPECT_TRUE(host.pollOn);
}

// A TEST_P has no runs of its own; this line supplies them, one for each decimal separator.
INSTANTIATE_FOR_BOTH_SEPARATORS(OlderReadAll);

} // namespace
