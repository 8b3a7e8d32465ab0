#pragma once
// Firmware files written by hand for the flasher's tests, and the flasher window on an
// in-memory line with a scripted bootloader behind it.
#include "flasher/frmProg.h"
#include "platform/clock.h"
#include "platform/prompts.h"
#include "platform/serialport.h"
#include "support/program_state.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

// One S-record: type digit, address of addressBytes bytes, data, count and checksum.
inline QByteArray sRecord(char type, quint32 address, int addressBytes, const QByteArray& data) {
    QByteArray body;
    body += static_cast<char>(addressBytes + data.size() + 1);
    for (int i = addressBytes - 1; i >= 0; --i)
        body += static_cast<char>((address >> (8 * i)) & 0xFF);
    body += data;
    unsigned sum = 0;
    for (char c : body)
        sum += static_cast<unsigned char>(c);
    body += static_cast<char>(~sum & 0xFF);
    return QByteArray("S") + type + body.toHex().toUpper();
}

// A header, dataLines data records of 16 bytes from 0x1000 on, and the termination record.
inline QList<QByteArray> firmwareRecords(int dataLines) {
    QList<QByteArray> lines{sRecord('0', 0, 2, "fw")};
    for (int i = 0; i < dataLines; ++i) {
        QByteArray data(16, '\0');
        for (int j = 0; j < 16; ++j)
            data[j] = static_cast<char>(i * 16 + j);
        lines.append(sRecord('1', 0x1000 + 16 * i, 2, data));
    }
    lines.append(sRecord('9', 0, 2, {}));
    return lines;
}

inline QByteArray joinLines(const QList<QByteArray>& lines, const QByteArray& end = "\n") {
    QByteArray text;
    for (const QByteArray& line : lines)
        text += line + end;
    return text;
}

// What the scripted bootloader does: it answers "i" with ">" and "f" with "_", each line with
// "." and the termination record with the closing text, unless told otherwise. Its answers
// arrive from the event loop, as a device's would, never inside the write.
struct ScriptedBootloader {
    bool answersPokes = true;
    int answeredLines = -1;          // lines acknowledged before it falls silent (-1: all)
    int hangUpAtLine = 0;            // the line drops as this line arrives
    std::function<void(int)> onLine; // after line n arrived
};

class FlasherBench {
  public:
    // The window is made at a timer scale that keeps its own timers from ever firing: the
    // tests run each tick by hand.
    FlasherBench() { resetFlasherState(); }
    ~FlasherBench() {
        window.reset();
        resetFlasherState();
    }

    frmProg& open() {
        if (!window) {
            ScopedTimerScale still(1e6);
            window = std::make_unique<frmProg>();
            port = new MemorySerialPort(window.get());
            window->setMSComm1(port);
            QObject::connect(port, &MemorySerialPort::written, [this](const QByteArray& b) { hear(b); });
        }
        return *window;
    }

    QString writeFile(const QByteArray& text, const QString& name = QStringLiteral("firmware.srec")) {
        const QString path = dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(text);
        return path;
    }
    void choose(const QString& path) {
        prompts.pushText(path);
        open().btnopenFile_Click();
    }
    void connect() { open().btnCon_Click(); }
    // Runs what is pending in the event loop (the device's answers) outside the pacer.
    static void settle() {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    // Starts, and answers the handshake up to the upload.
    void handshake() {
        open().btnFlash_Click();
        window->Timersendi_Timer();
        settle();
        window->Timersendf_Timer();
        settle();
    }
    // Every line the window wrote (without its line feed).
    std::vector<QByteArray> linesWritten() const {
        std::vector<QByteArray> out;
        for (const auto& [settings, bytes] : writes)
            if (bytes.endsWith('\n')) out.push_back(bytes.chopped(1));
        return out;
    }
    std::vector<QString> messages() const {
        std::vector<QString> out;
        for (const PromptRequest& r : prompts.seen)
            if (r.kind == PromptKind::Message) out.push_back(r.text);
        return out;
    }

    ProgramStateGuard programState;
    ScriptedPrompts prompts;
    QTemporaryDir dir;
    ScriptedBootloader device;
    std::unique_ptr<frmProg> window;
    MemorySerialPort* port = nullptr;
    // Each write with the port's settings at the time.
    std::vector<std::pair<QString, QByteArray>> writes;
    int linesHeard = 0;

  private:
    void reply(const QByteArray& bytes) {
        QTimer::singleShot(0, port, [p = port, bytes] {
            if (p->portOpen()) p->feed(bytes);
        });
    }
    void hear(const QByteArray& bytes) {
        writes.emplace_back(port->settings(), bytes);
        if (bytes == "i") {
            if (answersPokes()) reply(">");
        } else if (bytes == "f") {
            reply("_");
        } else if (bytes.endsWith('\n')) {
            const int line = ++linesHeard;
            if (line == device.hangUpAtLine) {
                port->loseLine(QStringLiteral("the line hung up"));
            } else if (bytes.startsWith("S9") || bytes.startsWith("S8") || bytes.startsWith("S7")) {
                reply("Programmed successfully! Restarting device....");
            } else if (device.answeredLines < 0 || line <= device.answeredLines) {
                reply(".");
            }
            if (device.onLine) device.onLine(line);
        }
    }
    bool answersPokes() const { return device.answersPokes; }
};
