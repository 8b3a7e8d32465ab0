// The older settings window's writing side: each "Save" converts and checks every field first,
// then writes the group byte by byte with its pauses, so a bad field sends nothing at all.
#include "basic/numbers.h"
#include "data/globals.h"
#include "legacy/eeoffsets.h"
#include "legacy/frmMisc.h"
#include "link/host.h"
#include "link/rawee.h"
#include "platform/pacer.h"
#include "platform/prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <exception>
#include <optional>

namespace {

// A field that cannot be written; names the box so the user knows which one to mend.
struct BadField {
    QString box;
};

// "number": the leading number with "." as the decimal point; "system number": the whole text
// in the system's format. Either way rounded half-even to a byte.
uint8_t byteOf(double value, const QString& box) {
    try {
        return toByte(value);
    } catch (const std::exception&) {
        throw BadField{box};
    }
}

uint8_t numberByte(const QString& text, const QString& box) {
    try {
        return byteOf(leadingNumber(text), box);
    } catch (const std::exception&) {
        throw BadField{box};
    }
}

uint8_t systemByte(const QString& text, const QString& box) {
    bool ok = false;
    const double value = localeNumber(text, &ok);
    if (!ok) throw BadField{box};
    return byteOf(value, box);
}

int16_t numberWord(const QString& text, const QString& box) {
    try {
        return toInt16(leadingNumber(text));
    } catch (const std::exception&) {
        throw BadField{box};
    }
}

QString indexed(const char* name, size_t i) {
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(i);
}

} // namespace

void frmMisc::SavePlan::byte(int32_t offset, uint8_t value) {
    writes.push_back({offset, value, 0, false});
}

void frmMisc::SavePlan::littleEndianWord(int32_t offset, int16_t value) {
    const auto bits = uint16_t(value);
    byte(offset, uint8_t(bits & 0xFF));
    byte(offset + 1, uint8_t(bits >> 8));
}

void frmMisc::SavePlan::pause(int ms, bool events) {
    writes.push_back({-1, 0, ms, events});
}

bool frmMisc::runSave(const std::function<void(SavePlan&)>& build, bool holdPoll) {
    if (!hostPortOpen()) {
        setHostCaption(notConnectedText);
        return false;
    }
    SavePlan plan;
    try {
        build(plan);
    } catch (const BadField& bad) {
        Prompts::message(QStringLiteral("Invalid value in %1").arg(bad.box), MsgButtons::OK,
                         MsgIcon::Exclamation);
        return false;
    }
    std::optional<PollPause> poll;
    if (holdPoll) poll.emplace();
    for (const SavePlan::Step& s : plan.writes) {
        if (s.offset >= 0) {
            writeEEByte(int16_t(s.offset), s.value, false);
        } else {
            sleepMs(s.pauseMs);
            if (s.events) doEvents();
        }
    }
    return true;
}

void frmMisc::btnSaveChargeTime_Click() {
    runSave(
        [&](SavePlan& p) { p.byte(eeChargeTime, numberByte(txtChargeTime->toolTip(), "txtChargeTime")); });
}

void frmMisc::btnSaveMotorbrake_Click() {
    runSave(
        [&](SavePlan& p) {
            const int16_t low = numberWord(txtMotorBrakeLow->text(), "txtMotorBrakeLow");
            const int16_t high = numberWord(txtMotorBrakeHigh->text(), "txtMotorBrakeHigh");
            p.littleEndianWord(eeOffset(eeMotorBrakeLow), low);
            p.pause(50, true);
            p.littleEndianWord(eeOffset(eeMotorBrakeHigh), high);
        },
        true);
}

void frmMisc::btnIgnEdge_Click() {
    runSave(
        [&](SavePlan& p) { p.byte(eeOffset(eeIgnEdge), leadingNumber(txtIgnEdge->text()) == 1 ? 1 : 0); });
}

void frmMisc::btnSaveIdleAdv_Click() {
    runSave([&](SavePlan& p) {
        std::vector<uint8_t> values;
        for (size_t i = 0; i < txtIdleAdv.size(); ++i)
            values.push_back(systemByte(txtIdleAdv[i]->text(), indexed("txtIdleAdv", i)));
        for (size_t i = 0; i < values.size(); ++i) {
            p.byte(eeOffset(eeIdleAdvance) + int32_t(i), values[i]);
            if (i % 2 == 1 || i + 1 == values.size()) p.pause(50, false);
        }
    });
}

void frmMisc::btnInjMode_Click() {
    runSave([&](SavePlan& p) {
        const double mode = leadingNumber(txtInjMode->text());
        bool ok = false;
        const double multiplier = localeNumber(txtInjMultiplier->text(), &ok);
        if (!ok) throw BadField{"txtInjMultiplier"};
        p.byte(eeOffset(eeInjMode), (mode == 1 || mode == 2 || mode == 4) ? uint8_t(mode) : 2);
        p.byte(eeOffset(eeInjMultiplier), byteOf(multiplier, "txtInjMultiplier"));
    });
}

void frmMisc::btnPWMmode_Click() {
    runSave([&](SavePlan& p) {
        int value = 0;
        for (size_t i = 0; i < 4; ++i) {
            if (OptionPWM1[i]->isChecked()) value += 1 << i;
            if (OptionPWM2[i]->isChecked()) value += 16 << i;
        }
        p.byte(eeOffset(eePwmMode), uint8_t(value));
    });
}

void frmMisc::btnSaveMisc3_Click() {
    runSave([&](SavePlan& p) {
        int flags = 0;
        for (size_t i = 0; i < chkMisc2.size(); ++i)
            if (chkMisc2[i]->checkState() == Qt::Checked) flags |= 1 << i;
        p.byte(eeOffset(eeMiscFlags), uint8_t(flags));
    });
}

void frmMisc::btnSaveALSsettings_Click() {
    runSave([&](SavePlan& p) {
        const int16_t rpm = numberWord(txtLaunchcontrol->text(), "txtLaunchcontrol");
        const int mode = ComboLaunchMode->currentIndex();
        if (mode < 0 || mode > 255) throw BadField{"ComboLaunchMode"};
        const uint8_t limiterValue = numberByte(txtAccelLimiterValue->text(), "txtAccelLimiterValue");
        const uint8_t limiterMode = numberByte(txtAccelLimiterMode->text(), "txtAccelLimiterMode");
        const uint8_t fuel = numberByte(txtALS_fuel->toolTip(), "txtALS_fuel");
        const uint8_t retard = numberByte(txtALS_ign_retard->toolTip(), "txtALS_ign_retard");
        const uint8_t delay = numberByte(txtlaunchdelay->text(), "txtlaunchdelay");
        const uint8_t start = numberByte(txtflatshiftstartdelay->text(), "txtflatshiftstartdelay");
        const uint8_t stop = numberByte(txtflatshiftstopdelay->text(), "txtflatshiftstopdelay");
        p.littleEndianWord(eeOffset(eeLaunchRpm), rpm);
        p.byte(eeOffset(eeLaunchMode), uint8_t(mode));
        p.byte(eeOffset(eeAccelLimiterValue), limiterValue);
        p.byte(eeOffset(eeAccelLimiterMode), limiterMode);
        p.pause(50, true);
        p.byte(eeOffset(eeAlsFuel), fuel);
        p.byte(eeOffset(eeAlsIgnRetard), retard);
        p.pause(50, true);
        p.byte(eeOffset(eeLaunchDelay), delay);
        p.byte(eeOffset(eeFlatShiftStartDelay), start);
        p.byte(eeOffset(eeFlatShiftStopDelay), stop);
    });
}

void frmMisc::btnWriteEE16bit_Click() {
    runSave([&](SavePlan& p) {
        bool ok = false;
        const double offset = localeNumber(TextOs->text(), &ok);
        if (!ok || offset < 0 || offset > 2999) throw BadField{"TextOs"};
        const int16_t value = numberWord(TextArvo->text(), "TextArvo");
        const auto bits = uint16_t(value);
        // High byte first, as the ECU's word writer lays it out.
        const auto at = int32_t(roundHalfEven(offset));
        p.byte(at, uint8_t(bits >> 8));
        p.byte(at + 1, uint8_t(bits & 0xFF));
    });
}
