#pragma once
// The ECU's side of an in-memory line: the frames the program wrote, and messages arriving.
#include "link/compacket.h"
#include "link/protocol.h"

#include "link/sequence.h"
#include "platform/pacer.h"
#include "platform/serialport.h"
#include "sim/ecu_model.h"
#include "sim/sim_frame.h"

#include <QTimer>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The frames written since the last call.
inline std::vector<ecusim::Frame> takeSentFrames(MemorySerialPort& port) {
    const QByteArray bytes = port.takeWritten();
    ecusim::FrameDecoder decoder;
    return decoder.feed(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// An ECU message arriving on the line (its receive event runs at once).
inline void receiveFrame(MemorySerialPort& port, uint8_t command, const std::vector<uint8_t>& data) {
    port.feed(comPacket(command, data.data(), static_cast<int>(data.size())));
}

// The simulated ECU's answers to the frames written since the last call, arriving on the line:
// put in a test pacer's event pump, an in-memory line talks to the ECU model as a pty would.
inline void answerFromModel(ecusim::EcuModel& ecu, MemorySerialPort& port) {
    for (const ecusim::Frame& request : takeSentFrames(port))
        for (const ecusim::Frame& answer : ecu.answer(request))
            receiveFrame(port, answer.command, answer.data);
}

// The frames written since the last call, each as its command letter and payload in hex:
// "W C8 00 02 00 1B 58".
inline std::vector<std::string> takeSentFrameTexts(MemorySerialPort& port) {
    std::vector<std::string> out;
    for (const ecusim::Frame& f : takeSentFrames(port))
        out.push_back(
            std::string(1, char(f.command)) + " " +
            hexText(QByteArray(reinterpret_cast<const char*>(f.data.data()), qsizetype(f.data.size()))));
    return out;
}

// A frame as the pacer table shows its write, worked out here from the frame layout.
inline std::string frameRow(uint8_t command, const std::vector<uint8_t>& data) {
    QByteArray bytes;
    bytes.append(char(0xBB));
    bytes.append(char(command));
    bytes.append(char(data.size() >> 8));
    bytes.append(char(data.size() & 0xFF));
    int sum = command + int(data.size() >> 8) + int(data.size() & 0xFF);
    for (uint8_t d : data) {
        bytes.append(char(d));
        sum += d;
    }
    bytes.append(char(sum & 0xFF));
    return "write " + hexText(bytes);
}

// The recorded bounded wait for answers (awaitAnswers) that no answer ends: timeoutMs in pauses
// of answerPauseMs, each followed by an event pump that would take in a late answer.
inline std::vector<std::string> answerWaitRows(int timeoutMs) {
    std::vector<std::string> rows;
    for (int waited = 0; waited < timeoutMs; waited += answerPauseMs)
        rows.insert(rows.end(), {"sleep " + std::to_string(answerPauseMs), "pump"});
    return rows;
}

// `count` of the ECU's acknowledgements of a write (msgWriteAck), one after the other.
inline QByteArray writeAcks(int count) {
    QByteArray acks;
    for (int i = 0; i < count; ++i)
        acks += comPacket(msgWriteAck, nullptr, 0);
    return acks;
}

// A recording pacer whose ECU sends `count` acknowledgements (msgWriteAck) at once during the
// pause numbered ackAt (counted from 0) among the pauses of ms milliseconds, or during every
// such pause when ackAt is everyPause. Taking them in lets events run once.
class AckingPacer : public RecordingPacer {
  public:
    static constexpr int everyPause = -1;
    AckingPacer(MemorySerialPort* port, int ms, int ackAt, int count = 1)
        : RecordingPacer(port), port_(port), ms_(ms), ackAt_(ackAt), count_(count) {}
    void sleepMs(int ms) override {
        RecordingPacer::sleepMs(ms);
        if (ms != ms_) return;
        if (ackAt_ == everyPause || seen_ == ackAt_) {
            port_->feed(writeAcks(count_));
        }
        ++seen_;
    }

  private:
    MemorySerialPort* port_;
    int ms_, ackAt_, count_;
    int seen_ = 0;
};

// The two ways the line of a transfer goes part-way, as the link sees them on an in-memory port:
// the line is lost, or the user presses Disconnect (the main window reports the stop and closes
// its port). why: the stop as captions give it.
struct LineEnding {
    const char* name;
    void (*end)(MemorySerialPort& port);
    QString why;
};
inline const std::vector<LineEnding>& lineEndings() {
    static const std::vector<LineEnding> endings = {
        {"the line is lost", [](MemorySerialPort& port) { port.loseLine("gone"); }, connectionLostText},
        {"Disconnect is pressed",
         [](MemorySerialPort& port) {
             stopTransfer(TransferStop::disconnect);
             port.setPortOpen(false);
         },
         transferStoppedByDisconnectText},
    };
    return endings;
}

// Ends the line at a given sleep of a run (0: never), by one of lineEndings() or any other
// way; until then the ECU acknowledges the cells of every map write (1024 during each 500 ms
// wait). closedAt: where in the table the line went.
class LineEndingPacer : public AckingPacer {
  public:
    LineEndingPacer(MemorySerialPort& port, int atSleep, void (*end)(MemorySerialPort&))
        : AckingPacer(&port, 500, everyPause, 1024), port_(port), atSleep_(atSleep), end_(end) {}
    void sleepMs(int ms) override {
        AckingPacer::sleepMs(ms);
        if (++sleeps_ != atSleep_) return;
        closedAt = entries().size();
        end_(port_);
    }
    size_t closedAt = 0;

  private:
    MemorySerialPort& port_;
    int atSleep_;
    void (*end_)(MemorySerialPort&);
    int sleeps_ = 0;
};

// The simulated ECU's model behind an in-memory line: every frame the program writes is answered
// as the simulator answers it, the answer arriving at the next event pump (as over a real line,
// never in the middle of the write). silenceAfter makes it fall silent part-way.
class MemoryEcu {
  public:
    explicit MemoryEcu(MemorySerialPort& port) : port_(port) {
        QObject::connect(&port, &MemorySerialPort::written, &context_, [this](const QByteArray& bytes) {
            for (const ecusim::Frame& request :
                 decoder_.feed(std::vector<uint8_t>(bytes.begin(), bytes.end())))
                answer(request);
        });
    }
    // Answers the next `count` requests of command, then nothing more at all.
    void silenceAfter(uint8_t command, int count) { silenceAfter_ = {command, count}; }
    // Changes the model's answers to a request before they go out (drops, shortens them).
    std::function<void(const ecusim::Frame& request, std::vector<ecusim::Frame>& answers)> alterAnswers;

    ecusim::EcuModel model;

  private:
    void answer(const ecusim::Frame& request) {
        if (silent_) return;
        if (silenceAfter_ && silenceAfter_->first == request.command && silenceAfter_->second-- <= 0) {
            silent_ = true;
            return;
        }
        std::vector<ecusim::Frame> answers = model.answer(request);
        if (alterAnswers) alterAnswers(request, answers);
        QByteArray bytes;
        for (const ecusim::Frame& f : answers) {
            const std::vector<uint8_t> encoded = ecusim::encodeFrame(f);
            bytes.append(reinterpret_cast<const char*>(encoded.data()), qsizetype(encoded.size()));
        }
        if (!bytes.isEmpty()) QTimer::singleShot(0, &context_, [this, bytes] { port_.feed(bytes); });
    }

    MemorySerialPort& port_;
    QObject context_;
    ecusim::FrameDecoder decoder_;
    std::optional<std::pair<uint8_t, int>> silenceAfter_;
    bool silent_ = false;
};
