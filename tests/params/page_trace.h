#pragma once
// What a parameter page's read or write does, in order: the frames it writes, each sleep and
// event pump (a RecordingPacer) and each caption the parameter window gets, as one table of
// rows: "write BB 52 ...", "sleep 40", "pump", "caption IGN read DONE. 14:05:09".
#include "link/compacket.h"
#include "link/params.h"
#include "link/protocol.h"
#include "params/frmVlk4parameters.h"
#include "params/read_end.h"
#include "platform/clock.h"
#include "platform/pacer.h"
#include "platform/prompts.h"
#include "support/fake_host.h"
#include "support/memory_line.h"
#include "support/window_test.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QObject>
#include <QWidget>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using Bytes = std::vector<uint8_t>;

class PageTrace {
  public:
    // Empties the window's caption first: a caption is seen when it changes.
    PageTrace(MemorySerialPort& port, QWidget& window) : pacer_(&port) {
        window.setWindowTitle(QString());
        connection_ = QObject::connect(&window, &QWidget::windowTitleChanged, [this](const QString& title) {
            captions_.emplace_back(pacer_.entries().size(), "caption " + title.toStdString());
        });
    }
    ~PageTrace() { QObject::disconnect(connection_); }
    PageTrace(const PageTrace&) = delete;
    PageTrace& operator=(const PageTrace&) = delete;

    std::vector<std::string> table() const {
        const std::vector<std::string> entries = pacer_.table();
        std::vector<std::string> rows;
        size_t next = 0;
        for (size_t i = 0; i <= entries.size(); ++i) {
            while (next < captions_.size() && captions_[next].first == i)
                rows.push_back(captions_[next++].second);
            if (i < entries.size()) rows.push_back(entries[i]);
        }
        return rows;
    }

  private:
    RecordingPacer pacer_;
    std::vector<std::pair<size_t, std::string>> captions_;
    QMetaObject::Connection connection_;
};

// ---- Rows ----------------------------------------------------------------------------------
// A read request and the 5 ms that follow it.
inline std::vector<std::string> readRows(int offset, int size) {
    return {frameRow(reqParamRead, {uint8_t(offset & 0xFF), uint8_t(offset >> 8), uint8_t(size), 0}),
            "sleep 5"};
}
inline std::string writeRow(int offset, const Bytes& value) {
    Bytes data{uint8_t(offset & 0xFF), uint8_t(offset >> 8), uint8_t(value.size()), 0};
    data.insert(data.end(), value.begin(), value.end());
    return frameRow(reqParamWrite, data);
}
inline std::string groupRow(int code) {
    return frameRow(reqApplyGroup, {uint8_t(code), 0});
}
inline std::string sleepRow(int ms) {
    return "sleep " + std::to_string(ms);
}
// A 16-bit value high byte first.
inline Bytes word(int value) {
    return {uint8_t((value >> 8) & 0xFF), uint8_t(value & 0xFF)};
}
// A single, high byte first.
inline Bytes singleBytes(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return {uint8_t(bits >> 24), uint8_t(bits >> 16), uint8_t(bits >> 8), uint8_t(bits)};
}

template <class... Rows> void addRows(std::vector<std::string>& table, const Rows&... rows) {
    const auto add = [&table](const auto& row) {
        if constexpr (std::is_convertible_v<decltype(row), std::string>)
            table.push_back(row);
        else
            table.insert(table.end(), row.begin(), row.end());
    };
    (add(rows), ...);
}

// The rows of a walk over five correction tables at base: per point the progress caption
// (at 14:05:09), the value, the x value and the pause; per table its switch. param gives the
// rows of one parameter (offset, size).
inline std::vector<std::string>
correctionTableRows(int base, const std::string& progress, int pauseMs,
                    const std::function<std::vector<std::string>(int, int)>& param) {
    std::vector<std::string> t;
    for (int table = 0; table < 5; ++table) {
        for (int j = 0; j < 16; ++j) {
            const int record = base + 100 * table + 4 * j;
            addRows(t, "caption " + progress + std::to_string(16 * table + j) + "% 14:05:09",
                    param(record + 2, 2), param(record, 2), sleepRow(pauseMs), "pump");
        }
        addRows(t, param(base + 100 * table + 80, 1));
    }
    return t;
}

// ---- Fixture -------------------------------------------------------------------------------
// The parameter window on an open in-memory line, at a fixed time of day (captions end in
// "14:05:09").
class ParameterPageTest : public WindowTest<frmVlk4parameters> {
  protected:
    ParameterPageTest() {
        host.port.setPortOpen(true);
        setClock([] { return QDateTime(QDate(2024, 3, 7), QTime(14, 5, 9)); });
    }
    frmVlk4parameters& window() { return frmVlk4parameters::load(); }
    // The frames written since the last call, as "W C8 00 02 00 1B 58".
    std::vector<std::string> frames() { return takeSentFrameTexts(host.port); }

    // Answers every read still waiting with the value bytes valueOf(offset, size) gives.
    void answerPendingReads(const std::function<Bytes(int offset, int size)>& valueOf) {
        const std::vector<clsEEdata> reads = pendingEEReads;
        for (const clsEEdata& read : reads) {
            Bytes data{uint8_t(read.offset & 0xFF), uint8_t(read.offset >> 8)};
            const Bytes value = valueOf(read.offset, read.size);
            data.insert(data.end(), value.begin(), value.end());
            receiveFrame(host.port, msgParamValue, data);
        }
        takeSentFrames(host.port);
    }

    // A click on button runs exactly the rows expected; the page's ReadAll or WriteAll (all)
    // runs them too and then puts done and the time on the caption.
    void expectRuns(QAbstractButton* button, const std::function<int16_t()>& all,
                    std::vector<std::string> expected, const std::string& done) {
        {
            PageTrace trace(host.port, window());
            button->click();
            EXPECT_EQ(trace.table(), expected);
        }
        takeSentFrames(host.port);
        expected.push_back("caption " + done + " 14:05:09");
        PageTrace trace(host.port, window());
        EXPECT_EQ(all(), sequenceDone);
        EXPECT_EQ(trace.table(), expected);
    }

    // The same for a read on a line that answers nothing: a click on button runs the rows
    // expected, then waits for the answers and counts the `values` that did not arrive; the
    // page's ReadAll (all) runs them too, shows listEnd (the caption the button's list ends with
    // when it has one) at once, then waits and counts the same.
    void expectReadRuns(QAbstractButton* button, const std::function<int16_t()>& all,
                        const std::vector<std::string>& expected, const std::string& listEnd, int values) {
        std::vector<std::string> clicked = expected;
        addRows(clicked, unansweredReadEnd(values));
        std::vector<std::string> whole = expected;
        if (!listEnd.empty()) whole.push_back("caption " + listEnd + " 14:05:09");
        addRows(whole, unansweredReadEnd(values));
        {
            PageTrace trace(host.port, window());
            button->click();
            EXPECT_EQ(trace.table(), clicked);
        }
        takeSentFrames(host.port);
        PageTrace trace(host.port, window());
        EXPECT_EQ(all(), sequenceDone);
        EXPECT_EQ(trace.table(), whole);
    }

    FakeHost host;
    ScriptedPrompts prompts;
    FastPacer pacer;
};
