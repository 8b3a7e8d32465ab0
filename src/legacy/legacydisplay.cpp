// The older generation's live display: the frame decoders of the single-byte protocol that
// write into the main window's controls.
#include "basic/datetext.h"
#include "basic/numbers.h"
#include "data/datalog.h"
#include "data/globals.h"
#include "legacy/frmMisc.h"
#include "legacy/legacyframe.h"
#include "legacy/legacymain.h"
#include "legacy/legacyprotocol.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/picturebox.h"

#include <QCheckBox>
#include <QLabel>
#include <cmath>

namespace {
// Lets callers chain straight onto a label lookup: a missing label becomes the subscript error,
// which the catch in Palottele or legacyUpdateData turns into an abandoned refresh.
QLabel* existing(QLabel* label) {
    if (!label) throw subscriptOutOfRange();
    return label;
}

// The status LEDs from a 16-bit word. The mask of bit 15 widens with its sign, as the newer
// display's does.
void showLeds(LegacyMainWindow& main, int32_t word) {
    // A word built from two bytes lies in 0 to 65535, so the high bits that the widened mask of
    // bit 15 carries match nothing. A missing LED ends the loop with those before it already
    // repainted.
    for (int i = 0; i < 16; ++i) {
        ImageBox* led = main.statusLed(i);
        if (!led) throw subscriptOutOfRange();
        led->setPicture((int32_t(bitMask[size_t(i)]) & word) != 0 ? ledGreen : ledGrey);
    }
}

// One data-log row of the main window's buffer, the buffer written out when full.
template <class Fill> void addLogRow(LegacyMainWindow& main, Fill fill) {
    // A missing check box counts as logging switched off.
    QCheckBox* logging = main.dataLogBox();
    if (!logging || !logging->isChecked()) return;
    checkSubscript(logCount, logBufferRows - 1);
    // The count moves on only after fill has returned, so a row whose filling throws is not
    // counted and the next frame writes over it.
    fill(logBuffer[size_t(logCount)]);
    ++logCount;
    if (logCount > logBufferRows - 1) saveLogData();
}
} // namespace

// Counts frames while the clock stays in one second and shows the count when a frame arrives in
// another. With no frames coming in, the label keeps its last number. The new second is stored
// before the label is used, so a missing label raises its error once per second rather than on
// each frame.
void LegacyProtocol::PacketRate::frame(QLabel* label) {
    const int now = currentSecondOfMinute();
    if (now == second) {
        count = toInt16(count + 1.0);
    } else {
        second = now;
        existing(label)->setText(numberText(count));
        count = 0;
    }
}

// The display routine draws from the live-value table, so decoding has to come first. A frame that
// is too short causes no redraw, although the items decoded before its end have already changed.
void LegacyProtocol::updateData_palottele(std::span<const uint8_t> data) {
    if (decodeLegacyFrame(data)) main_.updateData_new();
}

// Takes a frame one byte per call: 'R', thirteen payload bytes, then 0xAD. oldFrameState is the
// number of bytes accepted so far and selects where the next one goes. True means the byte was
// accepted; an exception gives false and leaves the state as it was.
bool LegacyProtocol::Palottele(int buffer) {
    try {
        // State 15 outlasts a call when showOldFrame threw before its own reset. The next call
        // then only returns to 0 and gives false, without looking at its byte.
        if (oldFrameState >= 15 || oldFrameState < 0) {
            oldFrameState = 0;
            return false;
        }
        const double b = buffer;
        auto& v = oldFrameValues;
        switch (oldFrameState) {
        case 0:
            if (buffer != 'R') return false;
            break;
        case 1:
            // Two-byte values come high byte first: 3 then 32 gives 3 * 256 + 32 = 800. The same
            // holds for v[9].
            v[0] = b * 256;
            break;
        case 2:
            v[0] += b;
            break;
        case 3:
            v[1] = b;
            break;
        case 4:
            v[2] = b;
            break;
        case 5:
            v[3] = b;
            break;
        case 6:
            v[4] = b;
            break;
        case 7:
            v[5] = b;
            break;
        case 8:
            v[6] = b;
            break;
        case 9:
            v[7] = std::floor(b);
            break;
        case 10:
            // Unlike the values in v, which wait for the end byte, this changes at once, even if
            // the frame is later rejected.
            accelIndex = toInt16(std::floor(b));
            break;
        case 11:
            v[8] = std::floor(b);
            break;
        case 12:
            v[9] = b * 256;
            break;
        case 13:
            v[9] += b;
            break;
        default:
            // A wrong end byte discards the whole frame, and the search for 'R' starts with the
            // following byte.
            if (buffer != 0xAD) {
                oldFrameState = 0;
                return false;
            }
            oldFrameState = 15;
            showOldFrame();
            return true;
        }
        ++oldFrameState;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void LegacyProtocol::showOldFrame() {
    const auto& v = oldFrameValues;
    // The gauge gets whole numbers from 0 to 99, while label 5 divides by 2.55 and reaches 100. A
    // reading of 128 puts the needle at 50 and shows 50.2.
    main_.setThrottleGauge(int32_t(std::floor(v[5] / 2.56)));
    for (int16_t trace = 0; trace <= 3; ++trace)
        main_.pushTrendSample(Value(v[size_t(4 + trace)]), trace, 1);
    // A full two-byte value can exceed 16 bits signed; a tenth of it, at most 6553.5, fits.
    main_.pushTrendSample(Value(toInt16(v[0] / 10)), 4, 1);
    main_.redrawTrends(false);

    const auto show = [this](int i, double value) {
        existing(main_.valueLabel(i))->setText(numberText(value));
    };
    show(0, v[0]);
    show(1, v[1]);
    show(2, v[2]);
    // A straight line through the byte: 0 shows -9 and 196 shows 13.5204.
    show(3, v[3] * 0.1149 - 9);
    show(4, legacyMapBar(uint8_t(v[4])));
    show(5, roundHalfEven(v[5] / 2.55 * 100) / 100);
    show(6, v[6]);
    show(7, v[7]);
    show(8, v[8]);
    mapPlace = toInt16(v[8]);
    // The label shows the word as signed, so 65534 reads -2, while the LEDs below take the
    // unsigned word.
    show(9, v[9] >= 32768 ? v[9] - 65536 : v[9]);
    showLeds(main_, int32_t(v[9]));
    // Reset before logging and the packet rate, so that an error in either does not cost the start
    // of the next frame.
    oldFrameState = 0;

    addLogRow(main_, [this](auto& row) {
        row[0] = currentDateTime().time().toString(QStringLiteral("hh.mm.ss"));
        for (int c = 1; c <= 10; ++c)
            row[size_t(c)] = existing(main_.valueLabel(c - 1))->text();
        // This frame carries nothing for the later columns: blanks, not another row's values.
        for (size_t c = 11; c <= 27; ++c)
            row[c] = QString();
    });
    oldFrameRate_.frame(main_.packetsLabel());
    frmMisc::markAccelCell();
}

// Shows one frame and then rebuilds most of the live-value table from the label texts, so table
// and log agree with the screen. Bytes 0 to 12 are required; the first missing one throws, and
// whatever was updated before it stays.
void LegacyProtocol::legacyUpdateData(std::span<const uint8_t> data) {
    const auto at = [&](size_t i) -> double {
        if (i >= data.size()) throw subscriptOutOfRange();
        return data[i];
    };
    const auto label = [this](int i) { return existing(main_.valueLabel(i)); };
    const auto item = [](int i) -> parameterRecord& { return parameterTable[size_t(i)]; };
    // Kept apart from the try block, but below seven bytes the throttle line there throws as well,
    // so such a frame changes nothing.
    skipOnError([&] { item(5).raw = at(6); });
    try {
        const double throttle = legacyThrottlePercent(uint8_t(at(6)));

        const double rpm = at(0) * 256 + at(1);
        item(0).value = (rpm - item(0).offset) * item(0).scale;
        item(0).raw = rpm;
        label(0)->setText(numberText(item(0).value));

        const double temperatureShift = legacyTemperaturesOffset() ? 50 : 0;
        label(1)->setText(numberText(at(2) - temperatureShift));
        label(2)->setText(numberText(at(3) - temperatureShift));
        item(1).raw = at(2);

        label(3)->setText(numberText(at(4) / 10));
        label(3)->setToolTip(numberText(at(4)));

        main_.pushTrendSample(Value(at(5)), 0, 1);
        main_.pushTrendSample(Value(throttle), 1, 1);
        main_.pushTrendSample(Value(at(7)), 2, 1);
        main_.pushTrendSample(Value(roundToDecimals(at(8) / 2.56, 4)), 3, 1);
        main_.pushTrendSample(Value(toInt16(rpm / 10)), 4, 1);
        main_.pushTrendSample(Value(at(4)), 0, 2);
        main_.pushTrendSample(Value(at(2)), 1, 2);
        main_.pushTrendSample(Value(at(3)), 2, 2);

        label(4)->setText(numberText(legacyMapBar(uint8_t(at(5)))));
        label(4)->setToolTip(numberText(at(5)));
        item(4).raw = at(5);

        main_.setThrottleGauge(int32_t(throttle));
        label(5)->setText(numberText(throttle));

        // Maps the byte onto 10 to just under 20: 128 gives 15 and 255 gives 19.9609. The tooltip
        // keeps the raw byte.
        label(6)->setText(numberText(roundToDecimals(at(7) / 256 * 5 * 2 + 10, 4)));
        label(6)->setToolTip(numberText(at(7)));
        item(6).raw = at(7);

        label(7)->setText(numberText(at(8)));

        // Byte 9 is shared: its low four bits are accelIndex and its high four extend byte 10.
        // With 0x23 and 5, accelIndex is 3 and mapPlace is 2 * 256 + 5 = 517.
        accelIndex = int16_t(int(at(9)) % 16);
        mapPlace = int16_t((int(at(9)) / 16) * 256 + int(at(10)));

        const int32_t leds = int32_t(at(11)) * 256 + int32_t(at(12));
        showLeds(main_, leds);

        // Both bytes must be present. Otherwise the two PID values keep their earlier numbers,
        // which are still copied into the table below.
        if (data.size() > 14) {
            pid1Value = int32_t(at(13));
            label(8)->setText(numberText(pid1Value));
            main_.pushTrendSample(Value(pid1Value), 3, 2);
            pid2Value = int32_t(at(14));
            label(9)->setText(numberText(pid2Value));
            main_.pushTrendSample(Value(pid2Value), 4, 2);
        }
        if (data.size() > 15) label(10)->setText(numberText(at(15) * 4 * 1.25));
        if (data.size() > 16) label(11)->setText(numberText(at(16) / 5));
        if (data.size() > 18) {
            // The high four bits of byte 17 name the channel and the low four head a 12-bit value:
            // 0x35 and 0x10 give channel 3, value 5 * 256 + 16 = 1296, in item 15.
            const int channel = int(at(17)) / 16;
            const double v = (int(at(17)) % 16) * 256 + at(18);
            parameterRecord& r = item(channel + 12);
            QLabel* mux = existing(main_.muxLabel(channel));
            mux->setText(numberText(v * r.scale + r.offset));
            mux->setToolTip(r.name + QStringLiteral(" ") + numberText(channel) + QStringLiteral(" -> ") +
                            numberText(v));
            r.raw = v;
        }

        // The live-value table from what the labels show.
        for (int i = 1; i <= 7; ++i)
            item(i).value = parseLocaleNumber(label(i)->text());
        item(8).value = pid1Value;
        item(9).value = pid2Value;
        // The K-type and advance labels stay empty until a frame long enough reaches them; a
        // shorter frame leaves their items as they were and still completes the refresh.
        for (int i : {10, 11})
            if (const QString shown = label(i)->text(); !shown.isEmpty())
                item(i).value = parseLocaleNumber(shown);
        // Stops at label 7 because item 20, which label 8 would map to, holds accelIndex.
        for (int k = 0; k <= 7; ++k)
            item(12 + k).value = parseLocaleNumber(existing(main_.muxLabel(k))->text());
        item(20).value = accelIndex;
        item(21).value = mapPlace;
        item(22).value = leds;
        item(23).value = 16;

        // Has to follow the table updates: columns 1 to 27 are items 0 to 26 as they stand now.
        addLogRow(main_, [&](auto& row) {
            row[0] = timeOfDayText();
            for (int c = 1; c <= 27; ++c)
                row[size_t(c)] = numberText(item(c - 1).value);
        });

        QCheckBox* slow = main_.slowTrendBox();
        // In normal mode both plots are redrawn on every sixth frame, because the counter is set
        // to 0 and then raised to 1 in the same pass. In slow mode the once-a-second flag decides.
        if (!slow || !slow->isChecked()) {
            if (legacyRedrawCount_ > 5) {
                main_.redrawTrends(true);
                legacyRedrawCount_ = 0;
            }
            legacyRedrawCount_ = int16_t(legacyRedrawCount_ + 1);
        } else if (main_.takeTrendRedrawFlag()) {
            main_.redrawTrends(true);
        }

        legacyRate_.frame(main_.packetsLabel());
        frmMisc::markAccelCell();

        // Closed throttle at speed says nothing about the fuel map.
        if (parseLocaleNumber(label(5)->text()) < 2 && parseLocaleNumber(label(0)->text()) > 2000) return;
        // Stays last, since the return above is meant to skip nothing but this sample.
        main_.addLambdaSample(parseLocaleSingle(label(6)->text()), float(mapPlace),
                              float(leadingNumber(label(0)->text())), float(leadingNumber(label(4)->text())));
    } catch (const std::exception&) {
        // The rest of this frame's refresh is skipped.
    }
}
