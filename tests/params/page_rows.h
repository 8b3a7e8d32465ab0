#pragma once
// Parameter pages on an in-memory line: the parameter window loaded with the link's host, a
// fixed time of day, and what a page's run does as readable rows: each frame ("R 4150/1" a
// read of one byte, "W 4212 02" a write and its value bytes, "u 04 00" any other request), each
// sleep and pump the pacer saw, and each caption put on the parameter window ("caption ...").
#include "link/binding.h"
#include "link/params.h"
#include "link/protocol.h"
#include "params/frmVlk4parameters.h"
#include "params/parameterpage.h"
#include "params/read_end.h"
#include "platform/clock.h"
#include "platform/locale.h"
#include "platform/pacer.h"
#include "platform/prompts.h"
#include "support/fake_host.h"
#include "support/memory_line.h"
#include "support/separators.h"
#include "support/window_test.h"

#include <QComboBox>
#include <QLineEdit>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <iomanip>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

inline std::string frameRow(const ecusim::Frame& f) {
    const auto hex = [](auto begin, auto end) {
        std::ostringstream out;
        out << std::uppercase << std::hex << std::setfill('0');
        for (auto i = begin; i != end; ++i)
            out << (i == begin ? "" : " ") << std::setw(2) << int(*i);
        return out.str();
    };
    const auto word = [&f](size_t at) { return f.data.at(at) | f.data.at(at + 1) << 8; };
    if (f.command == reqParamRead) return "R " + std::to_string(word(0)) + "/" + std::to_string(word(2));
    if (f.command == reqParamWrite)
        return "W " + std::to_string(word(0)) + " " + hex(f.data.begin() + 4, f.data.end());
    return std::string(1, char(f.command)) + " " + hex(f.data.begin(), f.data.end());
}

// A caption with the fixtures' time of day.
inline std::string timed(const std::string& text) {
    return text + "14:05:09";
}

// Expected rows, written the way the page's Part reads.
struct Rows {
    std::vector<std::string> rows;
    // A read, and the 5 ms readParam sleeps after it.
    Rows& read(int offset, int size) {
        rows.push_back("R " + std::to_string(offset) + "/" + std::to_string(size));
        rows.push_back("sleep 5");
        return *this;
    }
    // A write of the value 1 (what fillKnown leaves in every control) in size bytes.
    Rows& write(int offset, int size) {
        rows.push_back("W " + std::to_string(offset) + (size == 1 ? " 01" : " 00 01"));
        return *this;
    }
    Rows& sleep(int ms) {
        rows.push_back("sleep " + std::to_string(ms));
        return *this;
    }
    Rows& pump() {
        rows.push_back("pump");
        return *this;
    }
    // Let events run, then sleep.
    Rows& pause(int ms) { return pump().sleep(ms); }
    Rows& caption(const std::string& text) {
        rows.push_back("caption " + text);
        return *this;
    }
    // The end of a run of reads on a line that answers none: the wait and the count of the
    // values these rows asked for (read_end.h).
    Rows& unanswered() {
        const auto reads =
            std::count_if(rows.begin(), rows.end(), [](const std::string& r) { return r.starts_with("R "); });
        const std::vector<std::string> end = unansweredReadEnd(int(reads));
        rows.insert(rows.end(), end.begin(), end.end());
        return *this;
    }
    Rows& group(int code) {
        std::ostringstream out;
        out << "u " << std::uppercase << std::hex << std::setfill('0') << std::setw(2) << code << " 00";
        rows.push_back(out.str());
        return *this;
    }
};

// Rows of several parts one after the other.
inline std::vector<std::string> joined(std::initializer_list<Rows> parts) {
    std::vector<std::string> out;
    for (const Rows& part : parts)
        out.insert(out.end(), part.rows.begin(), part.rows.end());
    return out;
}

// The rows of a run that sent nothing: its pauses and captions.
inline std::vector<std::string> withoutFrames(std::vector<std::string> rows) {
    std::erase_if(rows,
                  [](const std::string& row) { return row.starts_with("W ") || row.starts_with("u "); });
    return rows;
}

// Records a page's run as rows while it lives. A caption is seen when it changes the window's
// title: a test that expects one text twice in a row sets another title in between.
class PageRecorder {
  public:
    PageRecorder(MemorySerialPort& port, QWidget& window) : pacer_(&port) {
        connection_ = QObject::connect(&window, &QWidget::windowTitleChanged, [this](const QString& title) {
            captions_.emplace_back(pacer_.entries().size(), "caption " + title.toStdString());
        });
    }
    ~PageRecorder() { QObject::disconnect(connection_); }

    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        size_t caption = 0;
        const std::vector<PaceEntry>& entries = pacer_.entries();
        for (size_t i = 0; i <= entries.size(); ++i) {
            for (; caption < captions_.size() && captions_[caption].first == i; ++caption)
                out.push_back(captions_[caption].second);
            if (i == entries.size()) break;
            if (entries[i].kind != PaceEntry::Kind::Write) {
                out.push_back(entries[i].text());
                continue;
            }
            ecusim::FrameDecoder decoder;
            const std::vector<ecusim::Frame> frames =
                decoder.feed(std::vector<uint8_t>(entries[i].bytes.begin(), entries[i].bytes.end()));
            if (frames.size() != 1) out.push_back("bad write " + entries[i].text());
            for (const ecusim::Frame& f : frames)
                out.push_back(frameRow(f));
        }
        return out;
    }

  private:
    RecordingPacer pacer_;
    std::vector<std::pair<size_t, std::string>> captions_;
    QMetaObject::Connection connection_;
};

template <class Base = ::testing::Test> class PageFixture : public WindowTest<frmVlk4parameters, Base> {
  protected:
    PageFixture() {
        host.port.setPortOpen(true);
        setClock([] { return QDateTime(QDate(2024, 3, 7), QTime(14, 5, 9)); });
    }
    frmVlk4parameters& window() { return frmVlk4parameters::load(); }
    // The frames written since the last call, as rows.
    std::vector<std::string> frames() {
        std::vector<std::string> out;
        for (const ecusim::Frame& f : takeSentFrames(host.port))
            out.push_back(frameRow(f));
        return out;
    }
    // An answer of the ECU for offset.
    void answer(int offset, std::vector<uint8_t> value) {
        value.insert(value.begin(), {uint8_t(offset & 0xFF), uint8_t(offset >> 8)});
        receiveFrame(host.port, msgParamValue, value);
    }
    // Every control of the page holds the value 1 (text boxes "1" divided by their scale,
    // selectors their second entry) and counts as known.
    static void fillKnown(const ParameterPage& page) {
        for (const BoundParameter& p : page.parameters()) {
            if (auto* box = qobject_cast<QLineEdit*>(p.control.data())) {
                const QString tag = controlTag(box);
                box->setText(tag.isEmpty() ? QStringLiteral("1")
                                           : QString(tag).replace('.', systemDecimalPoint()));
            } else if (auto* selector = qobject_cast<QComboBox*>(p.control.data())) {
                selector->setCurrentIndex(1);
            }
            setControlKnown(p.control, true);
        }
    }
    // What action does, as rows; the window's title is set aside first, so that every caption
    // of the action shows.
    std::vector<std::string> recordRows(const std::function<void()>& action) {
        window().setWindowTitle("x");
        PageRecorder recorder(host.port, window());
        action();
        return recorder.rows();
    }
    // The user's choice of a selector's entry.
    static void choose(QComboBox* selector, int index) {
        selector->setCurrentIndex(index);
        emit selector->activated(index);
    }
    FastPacer pacer; // sleeps return at once
    FakeHost host;
    ScriptedPrompts prompts;
};
