// The live display: the refresh after each live record, and the trend plots.
#include "frmZorv2.h"

#include "app/ZorvGauge.h"
#include "app/ZorvMeter.h"
#include "app/mainlayout.h"
#include "basic/datetext.h"
#include "basic/numbers.h"
#include "data/datalog.h"
#include "data/globals.h"
#include "legacy/frmMaps_Large.h"
#include "legacy/frmMisc.h"
#include "maps/clsInjAnalyser.h"
#include "maps/frmMaps_V4.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/picturebox.h"

#include <QCheckBox>
#include <QLabel>

namespace {
// A trend plot of 350 points at resolution 10 with automatic scaling, drawing into box, and the
// names and units of its five traces.
std::unique_ptr<cTrendline> newTrendPlot(PictureBox* box, trendArray& buffer,
                                         const std::array<const char*, 5>& names,
                                         const std::array<const char*, 5>& units) {
    auto plot = std::make_unique<cTrendline>();
    plot->DrawPoints = 350;
    plot->PicBox = box;
    plot->Resolution = 10;
    plot->AutoScale = true;
    for (size_t k = 0; k < 5; ++k) {
        buffer[k][0] = Value(names[k]);
        buffer[k][1] = Value(units[k]);
    }
    return plot;
}
} // namespace

void frmZorv2::setUpTrendPlots() {
    trendPlot1 = newTrendPlot(picTrend, trendBuffer1, {"Map", "Throttle", "Lambda", "Inj Duty", "RPM/10"},
                              {" s", " %", " s", " %", " "});
    trendPlot1->DrawTrend(trendBuffer1, false);
    trendPlot2 = newTrendPlot(picTrend2, trendBuffer2, {"voltage", "Temp1", "Temp2", "IdlePid", "BoostPid"},
                              {" s", " ", " ", " %", " %"});
    scopeBuffer[0][0] = Value("Crank");
    scopeBuffer[0][1] = Value(" s");
    scopeBuffer[1][0] = Value("Cam");
    scopeBuffer[1][1] = Value(" s");
    trendPlot2->DrawTrend(trendBuffer2, false);

    // The boxes get their final size from the layout after this first drawing (and a hidden
    // box only when it is first shown); the picture would keep the old drawing in a corner.
    connect(picTrend, &PictureBox::resized, this,
            [this] { skipOnError([&] { trendPlot1->DrawTrend(trendBuffer1, false); }); });
    connect(picTrend2, &PictureBox::resized, this,
            [this] { skipOnError([&] { trendPlot2->DrawTrend(trendPlot2Table(), false); }); });
}

trendArray& frmZorv2::trendPlot2Table() {
    return chkSlowTrend->isChecked() && chkScope->isChecked() ? scopeBuffer : trendBuffer2;
}

void frmZorv2::TimerTrendRefresh_Timer() {
    if (!CheckDisableTrend->isChecked()) trendRedrawDue = true;
}

namespace {
// The value of live item i.
double item(int i) {
    return parameterTable[size_t(i)].value;
}
// A live value shown as text, as the system writes a double.
QString itemText(int i) {
    return numberText(item(i));
}
} // namespace

void frmZorv2::updateData_new() {
    // Value labels, the PID outputs as whole numbers, the second label group.
    for (int i = 0; i <= 7; ++i)
        skipOnError([&] { lblValue[size_t(i)]->setText(itemText(i)); });
    skipOnError([&] { pid1Value = toInt32(item(8)); });
    skipOnError([&] { lblValue[8]->setText(numberText(pid1Value)); });
    skipOnError([&] { pid2Value = toInt32(item(9)); });
    skipOnError([&] { lblValue[9]->setText(numberText(pid2Value)); });
    skipOnError([&] { lblValue[10]->setText(itemText(10)); });
    skipOnError([&] { lblValue[11]->setText(itemText(11)); });
    for (int k = 0; k <= 7; ++k)
        skipOnError([&] { lblValueMux[size_t(k)]->setText(itemText(12 + k)); });
    skipOnError([&] { lblValueMux[8]->setText(itemText(25)); });
    skipOnError([&] { lblValueMux[9]->setText(itemText(26)); });

    // Operating point and LED word; a value that does not fit keeps the previous one.
    skipOnError([&] { accelIndex = toInt16(item(20)); });
    skipOnError([&] { mapPlace = toInt16(item(21)); });
    int32_t ledBits = 0;
    skipOnError([&] { ledBits = toInt32(item(22)); });
    skipOnError([&] { lblValue[12]->setText(itemText(23)); });

    // Trend samples, whatever "disable trend" says.
    skipOnError([&] { pushTrendSample(Value(item(5)), 1, 1); });
    skipOnError([&] { pushTrendSample(Value(item(4) * 10), 0, 1); });
    skipOnError([&] { pushTrendSample(Value(item(6)), 2, 1); });
    skipOnError([&] { pushTrendSample(Value(roundToDecimals(item(7) / 2.56, 4)), 3, 1); });
    skipOnError([&] { pushTrendSample(Value(toInt16(item(0) / 10)), 4, 1); });
    skipOnError([&] { pushTrendSample(Value(item(3)), 0, 2); });
    skipOnError([&] { pushTrendSample(Value(item(1)), 1, 2); });
    skipOnError([&] { pushTrendSample(Value(item(2)), 2, 2); });
    skipOnError([&] { pushTrendSample(Value(pid1Value), 3, 2); });
    skipOnError([&] { pushTrendSample(Value(pid2Value), 4, 2); });

    // Gauges stand still while "disable trend" is ticked.
    if (!CheckDisableTrend->isChecked()) {
        skipOnError([&] { ZorvMeterboost->setValue(item(4)); });
        skipOnError([&] { ZorvGauge3->setValue(toInt32(item(5))); });
        skipOnError([&] { ZorvMeterRpm->setValue(item(0)); });
    }

    // Status LEDs. The 16-bit mask of bit 15 widens with its sign, so LED 15 lights for any bit
    // from 15 upward. LEDs 6 to 9 count the records in which their bit comes on.
    for (int i = 0; i < ledCount; ++i) {
        skipOnError([&] {
            const bool lit = (int32_t(bitMask[size_t(i)]) & ledBits) != 0;
            ImageBox* led = imgLed[size_t(i)];
            if (i >= 6 && i <= 9 && lit && prevLedState[size_t(i)] != 1)
                led->setToolTip(numberText(leadingNumber(led->toolTip()) + 1));
            led->setPicture(lit ? ledGreen : ledGrey);
            prevLedState[size_t(i)] = lit ? 1 : 0;
        });
    }

    // One data-log row while logging; every 101 rows go to the file together.
    if (chkDatalog->isChecked()) {
        skipOnError([&] {
            if (logCount < 0 || logCount >= logBufferRows) throw subscriptOutOfRange();
            auto& row = logBuffer[size_t(logCount)];
            row[0] = timeText(currentDateTime().time());
            for (int c = 1; c <= 27; ++c)
                row[size_t(c)] = itemText(c - 1);
            ++logCount;
            if (logCount > logBufferRows - 1) saveLogData();
        });
    }

    // Trend redraw: every sixth record in fast mode, once a second in slow mode.
    if (!chkSlowTrend->isChecked()) {
        if (fastRedrawCount > 5) {
            skipOnError([&] { trendPlot1->DrawTrend(trendBuffer1, false); });
            skipOnError([&] { trendPlot2->DrawTrend(trendBuffer2, false); });
            fastRedrawCount = 0;
        }
        fastRedrawCount = int16_t(fastRedrawCount + 1);
    } else if (trendRedrawDue) {
        skipOnError([&] { trendPlot1->DrawTrend(trendBuffer1, false); });
        skipOnError([&] { trendPlot2->DrawTrend(trendPlot2Table(), false); });
        trendRedrawDue = false;
    }

    // Packets per second: the records that arrived in the previous second of the clock. A
    // record ends a silence said before (its count was shown as 0, and starts again).
    watchForAnswersFromNow();
    if (!silentSince_.isEmpty()) ecuAnswersAgain();
    skipOnError([&] {
        const int second = currentSecondOfMinute();
        if (second == lastPacketSecond) {
            packetCount = toInt16(packetCount + 1.0);
        } else {
            lastPacketSecond = second;
            lblPackets->setText(numberText(packetCount));
            packetCount = 1;
        }
    });

    // The acceleration cell of the hidden older settings window; the first mark of a cell loads
    // it.
    skipOnError([] { frmMisc::markAccelCell(); });

    // Lambda statistics, from the values as the labels show them; not on overrun (throttle
    // closed above 2000 RPM), where the mixture says nothing about the fuel map.
    skipOnError([&] {
        const double throttle = parseLocaleNumber(lblValue[5]->text());
        const double rpm = parseLocaleNumber(lblValue[0]->text());
        if (throttle < 2 && rpm > 2000) return;
        injAnalyser().addValuesNew(parseLocaleSingle(lblValue[6]->text()), float(mapPlace),
                                   parseLocaleSingle(lblValue[0]->text()),
                                   parseLocaleSingle(lblValue[4]->text()), 32);
    });

    // Live cursors of the map windows, also while they are hidden.
    if (fMapsLarge) skipOnError([] { fMapsLarge->updateMapPlace(); });
    if (fMaps) skipOnError([] { fMaps->updateMapPlace(); });
}

void frmZorv2::pushTrendSample(const Value& value, int16_t trace, int16_t buffer) {
    trendArray& table = buffer == 2 ? trendBuffer2 : trendBuffer1;
    if (trace < 0 || trace > 5) throw subscriptOutOfRange();
    table[size_t(trace)].push(value);
}

void frmZorv2::updateScopeTrendData(const Value& value, int16_t indx) {
    if (CheckDisableTrend->isChecked()) return;
    if (indx < 0 || indx > 5) throw subscriptOutOfRange();
    scopeBuffer[size_t(indx)].push(value);
}
