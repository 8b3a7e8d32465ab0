/*
 * Carries out each ECU message: the handlers read the payload, update shared state such as
 * parameterTable, eeImage and the acknowledgement counters, and pass texts and values to the
 * window hooks or the open map editors. Live records, write acknowledgements and map cells read
 * back also go to the cell write watch. Fault lines quote parameterTable, so they show what the
 * latest live record left there. Window hooks may be empty and are tested before each call.
 */
#include "messages.h"

#include "basic/datetext.h"
#include "basic/numbers.h"
#include "bytes.h"
#include "cellwrites.h"
#include "data/datalog.h"
#include "data/globals.h"
#include "host.h"
#include "livedata.h"
#include "messagewindows.h"
#include "notices.h"
#include "platform/errors.h"
#include "platform/textcodec.h"
#include "scope.h"

#include <algorithm>

// Created on first use, so start-up code can fill the entries whatever order the files are
// initialised in.
MessageWindows& messageWindows() {
    static MessageWindows w;
    return w;
}

std::vector<MapBlockTarget*>& mapBlockTargets() {
    static std::vector<MapBlockTarget*> t;
    return t;
}

namespace {
QString causeText(int cause) {
    switch (cause) {
    case 0x6E:
        return QStringLiteral("WDT ");
    case 0x64:
        return QStringLiteral("Power ON");
    case 0x78:
        return QStringLiteral("Ext ");
    case 130:
        return QStringLiteral(" -else- ");
    case 140:
        return QStringLiteral(" -reInit- ");
    default:
        // A cause without a name is shown as its decimal number.
        return QString::number(cause);
    }
}
} // namespace

void handleDeviceStarted(int32_t length, const std::vector<uint8_t>& data) {
    // Everything that can fail before the skip point is checked before anything changes.
    if (length < 4 || (length >= 7 && length < 10)) throw subscriptOutOfRange();
    // Two layouts pass the check: 4 to 6 bytes carry no hardware data, 10 or more carry it in
    // bytes 6 to 9. Lengths 7 to 9 would cut the hardware data short and are refused.
    const PayloadReader r(data, length);
    const QString cause = causeText(r.u8(0));
    QString hardware;
    double hardwareVersion = 0;
    if (length >= 7) {
        const int raw = r.u16(6);
        // The version word is in thousandths and limited to 32767: 2500 becomes 2.5. Bytes 8 and 9
        // follow as a character and a number, so 0x42 and 3 add "B3".
        if (raw > 32767) throw overflowError();
        hardwareVersion = raw / 1000.0;
        hardware = numberText(hardwareVersion) + " " + decodeAnsi(QByteArray(1, static_cast<char>(r.u8(8)))) +
                   QString::number(r.u8(9));
    }
    const float version = static_cast<float>(r.u16(2) / 1000.0);

    // A short message leaves these three entries as they were; only the software version in 29999
    // is replaced.
    if (length >= 7) {
        eeImage[29998].value = Value(hardwareVersion);
        eeImage[29997].value = Value(r.u8(8));
        eeImage[29996].value = Value(r.u8(9));
    }
    ecuVersion = version;
    eeImage[29999].value = Value(ecuVersion);
    if (messageWindows().showVersions)
        messageWindows().showVersions(QStringLiteral("SW: ") + numberText(ecuVersion) +
                                      QStringLiteral(" HW: ") + hardware);

    int device = 0;
    // Each step from here is guarded on its own: an unreadable device number stays 0, and a
    // failing caption or log line does not keep the start from being counted.
    skipOnError([&] { device = r.u16(4); });
    skipOnError([&] {
        setHostCaption(mainWindowCaption + QStringLiteral(",  Velkor4 Device started (") + cause +
                       QStringLiteral(") #") + QString::number(device) + " " + timeOfDayText());
    });
    skipOnError([&] {
        logMessage(QStringLiteral(" ********   Device Started: ") + cause + QStringLiteral(" ***********"));
    });
    deviceStartsSeen += 1;
}

void handleLiveData(int32_t length, const std::vector<uint8_t>& data) {
    // The ECU answers: the map cell writes sent from now on are a run of their own (cellwrites.h).
    cellWriteWatch().liveRecord();
    // Bytes beyond the declared length are not decoded. A negative length turns into a huge size_t
    // and takes the other branch, so it never reaches the iterator arithmetic.
    if (static_cast<size_t>(length) < data.size())
        decodeLiveData(std::vector<uint8_t>(data.begin(), data.begin() + length));
    else
        decodeLiveData(data);
    // Runs after a short record too, since decodeLiveData swallows the failed read and keeps the
    // fields before it.
    if (messageWindows().liveRefresh) messageWindows().liveRefresh();
}

void handleIgnDebug(int32_t length, const std::vector<uint8_t>& data) {
    constexpr int labels = 16; // Label4(0 .. 15); label 0 is never written
    const PayloadReader r(data, length);
    // Label k takes the word at offset 2k - 2: label 1 reads offset 0, label 15 offset 28. A
    // payload longer than 30 bytes raises, but only after labels 1 to 15 have been written.
    for (int k = 1; 2 * k - 2 < length; ++k) {
        const int value = r.u16(2 * k - 2);
        if (k >= labels) throw subscriptOutOfRange();
        if (messageWindows().ignDebugLabel) messageWindows().ignDebugLabel(k, QString::number(value));
    }
}

// The acknowledgement arrives without its payload, so nothing here tells which write it answers;
// it is only counted and passed to the watch.
void handleWriteAck() {
    writeAckState = 11;
    writeAckCount += 1;
    cellWriteWatch().writeAcknowledged();
}

void handleMapBlock(int32_t length, const std::vector<uint8_t>& data) {
    // The whole message skips what fails.
    const PayloadReader r(data, length);
    // Three header bytes are read, and the values start at offset 4. Kind 1 holds one byte per
    // cell, kind 2 a word per cell, and 10 and 11 the load and RPM axes as words.
    int mapNumber = 0, kind = 0, block = 0;
    try {
        mapNumber = r.u8(0);
        kind = r.u8(1);
        block = r.u8(2);
    } catch (const std::exception&) {
        return;
    }
    auto& editors = mapBlockTargets();
    // An editor's members may let events run; an editor closed meanwhile has left the list and
    // is not called again.
    auto registered = [&](MapBlockTarget* e) {
        return std::find(editors.begin(), editors.end(), e) != editors.end();
    };
    auto deliver = [&](int index, int value) {
        // Walks a copy, because an editor's call may change the list and invalidate its iterators.
        // The guard sits inside the loop, so one failing editor does not keep the value from the
        // others.
        for (MapBlockTarget* e : std::vector<MapBlockTarget*>(editors)) {
            skipOnError([&] {
                // The registration test must stay first: it compares only the pointer, while
                // MapIdentifier would call into an editor that may be gone.
                if (!registered(e) || !e->MapIdentifier(mapNumber, kind)) return;
                if (kind == 10)
                    e->MapYItemValue(index, value);
                else if (kind == 11)
                    e->MapXItemValue(index, value);
                else
                    e->MapItemValue(index, value);
            });
        }
    };
    if (kind == 10 || kind == 11 || kind == 2) {
        // The division drops an odd last byte: length 69 gives 32 values. A length of 4 or less
        // gives none.
        const int values = (length - 4) / 2;
        for (int k = 0; k < values; ++k) {
            int value = 0;
            try {
                value = r.u16(4 + 2 * k);
            } catch (const std::exception&) {
                continue;
            }
            // Only cells are reported to the watch, not axis values, and that happens whether or
            // not an editor is open. Value 5 of block 2 has index 2 * 32 + 5 = 69.
            if (kind == 2) cellWriteWatch().cellRead(mapNumber, kind, block * 32 + k, value);
            deliver(block * 32 + k, value);
        }
    } else if (kind == 1) {
        for (int k = 0; k < length - 4; ++k) {
            int value = 0;
            try {
                value = r.u8(4 + k);
            } catch (const std::exception&) {
                continue;
            }
            const int index = block * 32 + k;
            cellWriteWatch().cellRead(mapNumber, kind, index, value);
            deliver(index, value);
            // Map 3 is also kept in pwmMapOut, independent of the editors; the range test is
            // needed because the block number comes from the message and can point past the table.
            if (mapNumber == 3 && index >= 0 && index < static_cast<int>(pwmMapOut.size()))
                pwmMapOut[static_cast<size_t>(index)] = value;
        }
    } else {
        return;
    }
    // Editors redraw once per block, after all its cells, and not for axis blocks. The list is
    // copied afresh since delivering the values may have changed it.
    if (kind == 1 || kind == 2) {
        for (MapBlockTarget* e : std::vector<MapBlockTarget*>(editors))
            skipOnError([&] {
                if (registered(e) && e->MapIdentifier(mapNumber, kind)) e->updateMap();
            });
    }
}

void handlePidValues(int32_t length, const std::vector<uint8_t>& data) {
    const PayloadReader r(data, length);
    auto label = [&](int index, int at) {
        // The value is read before the hook is tested, so a payload too short for it raises even
        // when no window takes the label.
        const QString text = numberText(r.single(at));
        if (messageWindows().pidLabel) messageWindows().pidLabel(index, text);
    };
    for (int i = 0; i < 4; ++i)
        label(i, 4 + 4 * i);
    // The fifth and sixth values only when all their bytes came.
    if (length >= 24) label(4, 20);
    if (length >= 28) label(5, 24);
}

void handleFaultEvent(int32_t length, const std::vector<uint8_t>& data) {
    if (length < 5) throw subscriptOutOfRange();
    const PayloadReader r(data, length);
    const int kind = r.u8(0), b1 = r.u8(1), b2 = r.u8(2);
    // The first word covers the same two bytes as b1 and b2. The named faults print the bytes
    // separately; only the default line prints the word.
    const int first = r.u16(1), second = r.u16(3);
    const QString rpm = numberText(parameterTable[0].value);
    const QString adv = numberText(parameterTable[11].value);
    const QString map = numberText(parameterTable[4].value);
    const QString tail = QStringLiteral(" %1 %2  %3").arg(b1).arg(b2).arg(second);
    QString line;
    switch (kind) {
    case 0x49:
        line = QStringLiteral("IgnSparkErr  ") + rpm + QStringLiteral(" adv ") + adv + tail;
        break;
    case 0x69:
        line = QStringLiteral("IgnChargeErr  ") + rpm + QStringLiteral(" adv ") + adv + tail;
        break;
    case 0x46:
        line = QStringLiteral("InjCloseErr  ") + rpm + QStringLiteral(" Map ") + map + tail;
        break;
    case 0x66:
        line = QStringLiteral("InjOpenErr  ") + rpm + QStringLiteral(" Map ") + map + tail;
        break;
    case 0x74:
        line = QStringLiteral("TriggErr  ") + rpm + QStringLiteral(" Map ") + map + tail;
        break;
    default:
        line = QStringLiteral(" Error (rpm ") + rpm + QStringLiteral(" map ") + map + QStringLiteral(") ") +
               QString::number(kind) + " " + QString::number(first) + " " + QString::number(b1) + "  " +
               QString::number(second);
    }
    logMessage(line);
}

void handleScopeSamples(int32_t length, const std::vector<uint8_t>& data) {
    decodeScopeSamples(data, length);
    if (!messageWindows().scopeSample) return;
    const int32_t count = scopeLog.count;
    // Only the end of the log is drawn: with a count of 200 the loop starts at record 150, and
    // with fewer than 50 it starts at 0.
    for (int32_t n = std::max<int32_t>(0, count - 50); n <= count; ++n) {
        const scopeRecord& r = scopeLog.records[static_cast<size_t>(n)];
        // Time is drawn by repeating the sample: a timeDelta of 2500 gives 2.5, which rounds half
        // to even to 2, plus 1 makes 3 repeats. The added 1 keeps short steps visible.
        const int repeats = static_cast<int>(roundHalfEven(r.timeDelta / 1000.0)) + 1;
        for (int i = 0; i < repeats; ++i) {
            messageWindows().scopeSample(r.level * 100, 0);
            messageWindows().scopeSample(0, 1);
        }
    }
}

void handleText(int32_t length, const std::vector<uint8_t>& data) {
    const std::span<const uint8_t> text = PayloadReader(data, length).bytes(0, 20);
    QByteArray bytes(reinterpret_cast<const char*>(text.data()), 20);
    // Only a zero in the first byte is replaced. Later zero bytes stay in the text, and
    // ecuTextNotice removes them for the caption.
    if (bytes.at(0) == 0) bytes[0] = 'F';
    // The box waits until the user can read it; the text is said at once, until it is read.
    sayEcuText(decodeAnsi(bytes));
}
