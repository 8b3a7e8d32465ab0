// The older settings window's writing side: each "Save" converts and checks every field first,
// then writes the group byte by byte with its pauses, so a bad field sends nothing at all. Most
// groups are a table of fields; the few that combine options into one byte say so in code.
#include "basic/numbers.h"
#include "data/filedialogs.h"
#include "data/globals.h"
#include "data/paramdefs.h"
#include "data/regstrings.h"
#include "data/settingsfile.h"
#include "legacy/eeoffsets.h"
#include "legacy/frmMisc.h"
#include "link/host.h"
#include "link/rawee.h"
#include "link/sequence.h"
#include "params/frmGUIParams.h"
#include "platform/controls.h"
#include "platform/errors.h"
#include "platform/pacer.h"
#include "platform/prompts.h"
#include "platform/serialport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <cmath>
#include <exception>
#include <optional>
#include <utility>

// Where a field's number comes from.
enum class MiscFieldSource {
    Number,           // the leading number of the text, "." the decimal point
    SystemNumber,     // the whole text in the system's number format
    ToolTip,          // the leading number of the tool tip (the raw value of a value editor)
    SystemPerTick,    // the system number of the text in ms, as a count of tickTime256
    HalfSystemNumber, // half the system number of the text
    IsOne,            // 1 when the number of the text is 1, else 0
    Chosen,           // 1 when the option is chosen, else 0
    NotChosen,        // 0 when the option is chosen, else 1
    Position,         // the selected position of a list
};

// How it goes out.
enum class MiscFieldWidth {
    Byte,
    LowFirstWord, // signed 16 bits as two byte writes, low byte at the offset
    Word,         // signed 16 bits through the word writer
};

// One field of a "Save", or a pause alone (box nullptr). Element i of an array goes to
// offset + i; after every pauseEvery-th element of the row (counted from first) comes the pause.
struct MiscSaveRow {
    const char* box = nullptr; // design name
    int first = 0, last = 0;   // elements of a control array; 0, 0 for a single control
    int32_t offset = 0;        // of element 0: an offset-table name, or a fixed offset
    bool fixed = false;
    MiscFieldSource source = MiscFieldSource::Number;
    MiscFieldWidth width = MiscFieldWidth::Byte;
    int pauseMs = 0;
    bool events = false; // events run after the pause
    int pauseEvery = 1;
};

namespace {

using Src = MiscFieldSource;
using W = MiscFieldWidth;

// A field that cannot be written; names the box so the user knows which one to mend.
struct BadField {
    QString box;
};

// clang-format off
const MiscSaveRow chargeTimeRows[] = {
    {.box = "txtChargeTime", .offset = 13, .fixed = true, .source = Src::ToolTip},
};
const MiscSaveRow motorBrakeRows[] = {
    {.box = "txtMotorBrakeLow", .offset = eeMotorBrakeLow, .width = W::LowFirstWord, .pauseMs = 50, .events = true},
    {.box = "txtMotorBrakeHigh", .offset = eeMotorBrakeHigh, .width = W::LowFirstWord},
};
const MiscSaveRow ignEdgeRows[] = {
    {.box = "txtIgnEdge", .offset = eeIgnEdge, .source = Src::IsOne},
};
const MiscSaveRow idleAdvRows[] = {
    {.box = "txtIdleAdv", .first = 0, .last = 3, .offset = eeIdleAdvance, .source = Src::SystemNumber, .pauseMs = 50, .pauseEvery = 2},
    {.box = "txtIdleAdv", .first = 4, .last = 4, .offset = eeIdleAdvance, .source = Src::SystemNumber, .pauseMs = 50},
};
const MiscSaveRow accelRows[] = {
    {.box = "txtAccel", .first = 0, .last = 9, .offset = eeAccelTable, .source = Src::SystemPerTick, .pauseMs = 50},
    {.box = "txtAccelDelay", .offset = eeAccelDelay},
};
const MiscSaveRow voltRows[] = {
    {.pauseMs = 50},
    {.box = "txtVolt", .first = 0, .last = 2, .offset = eeVoltCorrection, .fixed = true, .source = Src::ToolTip, .pauseMs = 50},
    {.box = "txtVolt", .first = 3, .last = 3, .offset = eeVoltCorrection, .fixed = true, .source = Src::ToolTip},
};
const MiscSaveRow startHelpRows[] = {
    {.box = "txtStart", .offset = 11, .fixed = true, .source = Src::ToolTip},
    {.box = "txtStartHelpLen", .offset = eeStartHelpLength},
    {.box = "txtRyyppy", .offset = 12, .fixed = true, .source = Src::ToolTip},
    {.box = "txtChokeEnd", .offset = 367, .fixed = true},
};
const MiscSaveRow injAdvRows[] = {
    {.box = "txtInjAdv", .first = 0, .last = 13, .offset = eeInjAdvance0, .source = Src::SystemNumber, .pauseMs = 50, .pauseEvery = 2},
    {.box = "txtInjAdv", .first = 14, .last = 15, .offset = eeInjAdvance0, .source = Src::SystemNumber},
};
const MiscSaveRow boostRows[] = {
    {.box = "txtBoostTav", .first = 0, .last = 15, .offset = eeBoostSetpoints, .pauseMs = 50},
};
const MiscSaveRow idleValveRows[] = {
    {.box = "txtIdleValveMax", .offset = eeIdleValveMax, .source = Src::SystemNumber, .pauseMs = 50},
    {.box = "txtIdleValveMin", .offset = eeIdleValveMin, .source = Src::SystemNumber, .pauseMs = 50},
    {.box = "txtIdleValveSetpoint", .offset = eeIdleValveSetpoint, .width = W::LowFirstWord},
};
const MiscSaveRow lambdaRows[] = {
    {.box = "txtLambdaTav", .first = 0, .last = 9, .offset = eeLambdaSetpoints, .pauseMs = 50},
    {.box = "txtLambdaVaik", .first = 0, .last = 9, .offset = eeLambdaMaxControl, .pauseMs = 50},
};
const MiscSaveRow lambdaTypeRows[] = {
    {.box = "optLambdaType", .offset = eeLambdaType, .source = Src::Chosen},
};
const MiscSaveRow idleMapRows[] = {
    {.box = "txtInjIdleMap", .first = 0, .last = 15, .offset = eeIdleFuelMap, .pauseMs = 100, .events = true},
};
const MiscSaveRow loadCalcRows[] = {
    {.box = "txtLoadOffset", .offset = 497, .fixed = true, .pauseMs = 200},
    {.box = "txtLoadGain", .offset = 496, .fixed = true, .pauseMs = 200},
    {.box = "optLoadMode", .offset = 498, .fixed = true, .source = Src::NotChosen},
};
const MiscSaveRow ntcRows[] = {
    {.box = "txtNTC1", .offset = eeNtc1, .source = Src::SystemNumber},
    {.box = "txtNTC2", .offset = eeNtc2, .source = Src::SystemNumber, .pauseMs = 100},
    {.box = "txtNTC3", .offset = eeNtc3, .source = Src::SystemNumber},
    {.box = "txtNTC4", .offset = eeNtc4, .source = Src::SystemNumber},
    {.box = "txtNTCMultiplier", .offset = eeNtcMultiplier, .source = Src::SystemNumber},
};
// The cold-RPM limit goes out as the word the read-all reads back.
const MiscSaveRow warningRows[] = {
    {.box = "txtBoostIgnCut", .offset = eeBoostIgnCut},
    {.box = "txtColdRPMlimit", .offset = eeColdRpmLimit, .width = W::Word},
    {.box = "txtWaterWarning", .offset = eeWaterWarning},
    {.box = "txtOilWarning", .offset = eeOilWarning},
    {.box = "txtAirWarning", .offset = eeAirWarning},
    {.box = "txtTemp4Warning", .offset = eeTemp4Warning},
    {.box = "txtVolt1Warning", .offset = eeVolt1Warning, .source = Src::HalfSystemNumber},
    {.box = "txtVolt2Warning", .offset = eeVolt2Warning, .source = Src::HalfSystemNumber},
    {.box = "txtVolt3Warning", .offset = eeVolt3Warning, .source = Src::HalfSystemNumber},
    {.box = "txtVolt4Warning", .offset = eeVolt4Warning, .source = Src::HalfSystemNumber},
};
const MiscSaveRow launchRows[] = {
    {.box = "txtLaunchcontrol", .offset = eeLaunchRpm, .width = W::LowFirstWord},
    {.box = "ComboLaunchMode", .offset = eeLaunchMode, .source = Src::Position},
    {.box = "txtAccelLimiterValue", .offset = eeAccelLimiterValue},
    {.box = "txtAccelLimiterMode", .offset = eeAccelLimiterMode, .pauseMs = 50, .events = true},
    {.box = "txtALS_fuel", .offset = eeAlsFuel, .source = Src::ToolTip},
    {.box = "txtALS_ign_retard", .offset = eeAlsIgnRetard, .source = Src::ToolTip, .pauseMs = 50, .events = true},
    {.box = "txtlaunchdelay", .offset = eeLaunchDelay},
    {.box = "txtflatshiftstartdelay", .offset = eeFlatShiftStartDelay},
    {.box = "txtflatshiftstopdelay", .offset = eeFlatShiftStopDelay},
};
// clang-format on

// The six lines of the launch and anti-lag help.
const char* const launchHelpLines[] = {
    "Launch: Enabloi Launch kartta sivulta, aseta Lauch rpm limit. Launch voidaan laittaa kytkeytymään pois "
    "viiveen kanssa (MODE fixed ja launch stop delay)",
    "Launch kytkeytyy päälle maadoittamalla IN1 nasta",
    "ALS: aseta ensin Launch käyttöön kuten edellä. Tämän lisäksi enabloi Antilag Misc2 välilehdeltä. "
    "Asettele "
    "sytytyksen ja bensan rikastukset kohdilleen.",
    "Launch + ALS kytkeytyvät nyt IN1 liittimestä.",
    "IN2 liittimestä kytkeytyy Flat Shift toimito päälle, tämäkin voidaan asetella viiveelliseksi",
    "ALS ollessa aktiivinen Idle ohjaus avaa tyhjäkäyntiventtiilin täysin auki (jos PWM1 ohjaa Idle "
    "venttiiliä)",
};

// The single-byte commands that store the present throttle signal as 0 % and as 100 %: the
// command and its complement.
const char throttleZeroCommand[] = {'(', char(0xD7)};
const char throttleFullCommand[] = {')', char(0xD6)};

QString indexed(const char* name, int i) {
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(i);
}

double leadingOf(const QString& text, const QString& box) {
    try {
        return leadingNumber(text);
    } catch (const std::exception&) {
        throw BadField{box};
    }
}

double systemOf(const QString& text, const QString& box) {
    bool ok = false;
    const double value = localeNumber(text, &ok);
    if (!ok) throw BadField{box};
    return value;
}

// A field's number before it is made whole.
double fieldNumber(QWidget* control, MiscFieldSource source, const QString& box) {
    auto* edit = qobject_cast<QLineEdit*>(control);
    auto* option = qobject_cast<QRadioButton*>(control);
    auto* list = qobject_cast<QComboBox*>(control);
    switch (source) {
    case Src::Number:
        if (edit) return leadingOf(edit->text(), box);
        break;
    case Src::SystemNumber:
        if (edit) return systemOf(edit->text(), box);
        break;
    case Src::ToolTip:
        return leadingOf(control->toolTip(), box);
    case Src::SystemPerTick:
        if (edit && tickTime256 != 0) return systemOf(edit->text(), box) / tickTime256;
        break;
    case Src::HalfSystemNumber:
        if (edit) return systemOf(edit->text(), box) / 2;
        break;
    case Src::IsOne:
        if (edit) return leadingOf(edit->text(), box) == 1 ? 1 : 0;
        break;
    case Src::Chosen:
        if (option) return option->isChecked() ? 1 : 0;
        break;
    case Src::NotChosen:
        if (option) return option->isChecked() ? 0 : 1;
        break;
    case Src::Position:
        // No entry chosen (text typed over it is none) is no position: the field is refused.
        if (list) return listIndex(list);
        break;
    }
    throw BadField{box};
}

template <class F> auto whole(F convert, double value, const QString& box) {
    try {
        return convert(value);
    } catch (const std::exception&) {
        throw BadField{box};
    }
}

constexpr int32_t rawImageLast = 3000;

// The offset of the raw tools' box: its system number, rounded down (or to the nearest). The
// framed requests carry any word (32768 to 65535 go on as negative 16-bit numbers, whose bits
// the frame keeps); the older protocol reaches its image only. A word takes the next offset too.
int16_t rawOffset(const QString& text, bool roundDown, bool word) {
    const double value = systemOf(text, QStringLiteral("TextOs"));
    const double at = roundDown ? std::floor(value) : roundHalfEven(value);
    const int32_t last = (newCommunication == 1 ? int32_t(UINT16_MAX) : rawImageLast) - (word ? 1 : 0);
    if (!(at >= 0 && at <= last)) throw BadField{QStringLiteral("TextOs")};
    return int16_t(uint16_t(at));
}

// Runs step; a bad field is named in a message instead. False when it was refused.
template <class F> bool namingBadField(F step) {
    try {
        step();
        return true;
    } catch (const BadField& bad) {
        Prompts::message(QStringLiteral("Invalid value in %1").arg(bad.box), MsgButtons::OK,
                         MsgIcon::Exclamation);
        return false;
    }
}

// Straight to the main window's port, whatever the protocol: these are single-byte commands.
void sendThrottleCommand(const char (&command)[2]) {
    SerialPort* port = hostPort();
    if (!port || !port->portOpen()) {
        setHostCaption(notConnectedText);
        return;
    }
    port->write(QByteArray(command, 2));
}

} // namespace

QString settingsFileStatusText(int16_t status) {
    switch (status) {
    case settingsNoFirstField:
        return QStringLiteral("Empty file");
    case settingsNoInjectionHeader:
    case settingsBadFuelValues:
        return QStringLiteral("Not valid settings file");
    case settingsNoPwmField:
        return QStringLiteral(" Opened old type setting file, Inj & Ign tables loaded");
    case settingsNoPwmHeader:
        return QStringLiteral(" No PWM table, Inj & Ign tables loaded");
    case settingsFileNotOpened:
        return QStringLiteral("The file could not be opened");
    default:
        return QString::number(status);
    }
}

void frmMisc::SavePlan::byte(int32_t offset, uint8_t value) {
    writes.push_back({Step::Byte, offset, value, 0, false});
}

void frmMisc::SavePlan::littleEndianWord(int32_t offset, int16_t value) {
    const auto bits = uint16_t(value);
    byte(offset, uint8_t(bits & 0xFF));
    byte(offset + 1, uint8_t(bits >> 8));
}

void frmMisc::SavePlan::word(int32_t offset, int16_t value) {
    writes.push_back({Step::Word, offset, uint16_t(value), 0, false});
}

void frmMisc::SavePlan::pause(int ms, bool events) {
    writes.push_back({Step::Pause, -1, 0, ms, events});
}

void frmMisc::planRows(SavePlan& plan, std::span<const MiscSaveRow> rows) const {
    for (const MiscSaveRow& row : rows) {
        if (!row.box) {
            plan.pause(row.pauseMs, row.events);
            continue;
        }
        const std::vector<QWidget*> elements = controlArray(QString::fromLatin1(row.box));
        const bool array = elements.size() > 1 || row.last > 0;
        for (int i = row.first; i <= row.last; ++i) {
            const QString name = array ? indexed(row.box, i) : QString::fromLatin1(row.box);
            if (size_t(i) >= elements.size()) throw BadField{name};
            const double number = fieldNumber(elements[size_t(i)], row.source, name);
            const int32_t at = (row.fixed ? row.offset : eeOffset(row.offset)) + i;
            switch (row.width) {
            case W::Byte:
                plan.byte(at, whole(toByte, number, name));
                break;
            case W::LowFirstWord:
                plan.littleEndianWord(at, whole(toInt16, number, name));
                break;
            case W::Word:
                plan.word(at, whole(toInt16, number, name));
                break;
            }
            if (row.pauseMs > 0 && (i - row.first + 1) % row.pauseEvery == 0)
                plan.pause(row.pauseMs, row.events);
        }
    }
}

// A save is a transfer like the other long runs: none starts while another runs, and one
// whose line goes (lost, or Disconnect pressed during a pause) sends nothing more, also when
// the line is connected again before its next write.
bool frmMisc::runSave(const std::function<void(SavePlan&)>& build, bool holdPoll) {
    const SequenceRun run(SequenceRun::Kind::writes);
    if (!run) {
        setHostCaption(sequenceBusyText);
        return false;
    }
    if (!hostPortOpen()) {
        setHostCaption(notConnectedText);
        return false;
    }
    SavePlan plan;
    if (!namingBadField([&] { build(plan); })) return false;
    const QPointer<frmMisc> self(this);
    std::optional<PollPause> poll;
    if (holdPoll) poll.emplace();
    for (const SavePlan::Step& s : plan.writes) {
        if (s.kind != SavePlan::Step::Pause && transferStopped()) {
            if (self) setWindowTitle(transferStoppedAtText(QStringLiteral("offset ") + numberText(s.offset)));
            return false;
        }
        switch (s.kind) {
        case SavePlan::Step::Byte:
            writeEEByte(int16_t(s.offset), s.value, false);
            break;
        case SavePlan::Step::Word:
            writeEEWord(int16_t(s.offset), s.value);
            break;
        case SavePlan::Step::Pause:
            sleepMs(s.pauseMs);
            if (s.events) doEvents();
            break;
        }
    }
    return true;
}

bool frmMisc::saveRows(std::span<const MiscSaveRow> rows, bool holdPoll) {
    return runSave([&](SavePlan& p) { planRows(p, rows); }, holdPoll);
}

void frmMisc::connectSaveButtons() {
    using Handler = void (frmMisc::*)();
    const std::pair<const char*, Handler> buttons[] = {
        {"btnSaveChargeTime", &frmMisc::btnSaveChargeTime_Click},
        {"btnSaveMotorbrake", &frmMisc::btnSaveMotorbrake_Click},
        {"btnIgnEdge", &frmMisc::btnIgnEdge_Click},
        {"btnSaveIdleAdv", &frmMisc::btnSaveIdleAdv_Click},
        {"btnAccel", &frmMisc::btnAccel_Click},
        {"btnSaveVolt", &frmMisc::btnSaveVolt_Click},
        {"btnStartHelp", &frmMisc::btnStartHelp_Click},
        {"btnSaveInjAdv", &frmMisc::btnSaveInjAdv_Click},
        {"btnInjMode", &frmMisc::btnInjMode_Click},
        {"btnPWMmode", &frmMisc::btnPWMmode_Click},
        {"btnSaveBoost", &frmMisc::btnSaveBoost_Click},
        {"btnSaveIdleValve", &frmMisc::btnSaveIdleValve_Click},
        {"btnSaveLambda", &frmMisc::btnSaveLambda_Click},
        {"btnSaveLambdaType", &frmMisc::btnSaveLambdaType_Click},
        {"btnSaveIdlemap", &frmMisc::btnSaveIdlemap_Click},
        {"btnLoadCalc", &frmMisc::btnLoadCalc_Click},
        {"btnSaveNTCCal", &frmMisc::btnSaveNTCCal_Click},
        {"btnSaveMisc3", &frmMisc::btnSaveMisc3_Click},
        {"btnSaveWarnings", &frmMisc::btnSaveWarnings_Click},
        {"btnSaveALSsettings", &frmMisc::btnSaveALSsettings_Click},
        {"Command2", &frmMisc::Command2_Click},
        {"btnEEread16bit", &frmMisc::btnEEread16bit_Click},
        {"Command1", &frmMisc::Command1_Click},
        {"btnWriteEE16bit", &frmMisc::btnWriteEE16bit_Click},
        {"btnSaveParam", &frmMisc::btnSaveParam_Click},
        {"Command3", &frmMisc::Command3_Click},
        {"btnLaunchHelp", &frmMisc::btnLaunchHelp_Click},
        {"btn0thr", &frmMisc::btn0thr_Click},
        {"btn100thr", &frmMisc::btn100thr_Click},
    };
    for (const auto& [name, handler] : buttons) {
        auto* button = qobject_cast<QPushButton*>(controlArray(QString::fromLatin1(name)).at(0));
        connect(button, &QPushButton::clicked, this,
                [this, h = handler] { skipOnError([&] { (this->*h)(); }); });
    }
    connect(btnReadFromFile, &QPushButton::clicked, this,
            [this] { skipOnError([&] { btnReadFromFile_Click(); }); });
    // Its group is written elsewhere; the button stays as the design has it, greyed.
    btnSaveMapType->setEnabled(false);
}

// ---- The "Save" buttons ----------------------------------------------------------------------

void frmMisc::btnSaveChargeTime_Click() {
    saveRows(chargeTimeRows);
}

void frmMisc::btnSaveMotorbrake_Click() {
    saveRows(motorBrakeRows, true);
}

void frmMisc::btnIgnEdge_Click() {
    saveRows(ignEdgeRows);
}

void frmMisc::btnSaveIdleAdv_Click() {
    saveRows(idleAdvRows);
}

void frmMisc::btnAccel_Click() {
    saveRows(accelRows, true);
}

void frmMisc::btnSaveVolt_Click() {
    saveRows(voltRows);
}

void frmMisc::btnStartHelp_Click() {
    saveRows(startHelpRows);
}

void frmMisc::btnSaveInjAdv_Click() {
    saveRows(injAdvRows);
}

void frmMisc::btnInjMode_Click() {
    runSave([&](SavePlan& p) {
        const double mode = leadingOf(txtInjMode->text(), QStringLiteral("txtInjMode"));
        const double multiplier = systemOf(txtInjMultiplier->text(), QStringLiteral("txtInjMultiplier"));
        p.byte(eeOffset(eeInjMode), (mode == 1 || mode == 2 || mode == 4) ? uint8_t(mode) : 2);
        p.byte(eeOffset(eeInjMultiplier), whole(toByte, multiplier, QStringLiteral("txtInjMultiplier")));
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

void frmMisc::btnSaveBoost_Click() {
    saveRows(boostRows, true);
}

void frmMisc::btnSaveIdleValve_Click() {
    saveRows(idleValveRows);
}

void frmMisc::btnSaveLambda_Click() {
    saveRows(lambdaRows, true);
}

void frmMisc::btnSaveLambdaType_Click() {
    saveRows(lambdaTypeRows);
}

void frmMisc::btnSaveIdlemap_Click() {
    saveRows(idleMapRows);
}

void frmMisc::btnLoadCalc_Click() {
    saveRows(loadCalcRows);
}

void frmMisc::btnSaveNTCCal_Click() {
    saveRows(ntcRows);
}

void frmMisc::btnSaveMisc3_Click() {
    runSave([&](SavePlan& p) {
        int flags = 0;
        for (size_t i = 0; i < chkMisc2.size(); ++i)
            if (chkMisc2[i]->checkState() == Qt::Checked) flags |= 1 << i;
        p.byte(eeOffset(eeMiscFlags), uint8_t(flags));
    });
}

void frmMisc::btnSaveWarnings_Click() {
    saveRows(warningRows);
}

void frmMisc::btnSaveALSsettings_Click() {
    saveRows(launchRows);
}

// ---- Raw EEPROM tools ------------------------------------------------------------------------

void frmMisc::Command2_Click() {
    namingBadField([&] { readEEByte(rawOffset(TextOs->text(), true, false), Value(), false); });
}

void frmMisc::btnEEread16bit_Click() {
    namingBadField([&] { readEEWord(rawOffset(TextOs->text(), true, true), Value(), false); });
}

void frmMisc::Command1_Click() {
    runSave([&](SavePlan& p) {
        const int16_t at = rawOffset(TextOs->text(), true, false);
        p.byte(at, whole(toByte, leadingOf(TextArvo->text(), "TextArvo"), "TextArvo"));
    });
}

void frmMisc::btnWriteEE16bit_Click() {
    runSave([&](SavePlan& p) {
        const int16_t at = rawOffset(TextOs->text(), false, true);
        const int16_t value = whole(toInt16, leadingOf(TextArvo->text(), "TextArvo"), "TextArvo");
        if (newCommunication == 1) {
            p.word(at, value);
        } else {
            // The older protocol's byte writer takes the word low byte first.
            p.littleEndianWord(at, value);
        }
    });
}

// ---- Channel editor, program settings, help ---------------------------------------------------

void frmMisc::btnSaveParam_Click() {
    // Either decimal separator: a definition typed as "0,5" means a half, not 0.
    saveChannelDefinition(Combo1, {txtParName, txtParDesc, txtParOffset, txtParScale, txtParWarning},
                          definitionNumber);
}

void frmMisc::Command3_Click() {
    injOffType = opt_injofftype[0]->isChecked() ? 1 : 0;
    saveRegString(regSettingsKey(), QStringLiteral("InjOff_type"), QString::number(injOffType));
}

void frmMisc::btnLaunchHelp_Click() {
    QStringList lines;
    for (const char* line : launchHelpLines)
        lines << QString::fromUtf8(line);
    Prompts::message(lines.join(QStringLiteral("\r\n")), MsgButtons::OK);
}

// ---- Throttle calibration and settings file ------------------------------------------------

void frmMisc::btn0thr_Click() {
    sendThrottleCommand(throttleZeroCommand);
}

void frmMisc::btn100thr_Click() {
    sendThrottleCommand(throttleFullCommand);
}

void frmMisc::btnReadFromFile_Click() {
    // Its dialog waits until a transfer or a received frame's handling it was pressed in ended.
    if (Prompts::askWhenNotHeld(this, [this] { btnReadFromFile_Click(); })) return;
    const QString name = Prompts::openFile(QStringLiteral("Open Settings file"),
                                           qtNameFilter(QStringLiteral("All Files (*.txt)|*.txt")));
    if (name.isEmpty()) return;
    openFileName = name;
    const int16_t status = loadSettingsFile(true);
    if (status == settingsFileRead) return;
    Prompts::message(QStringLiteral("Error loading data:\r\n") + settingsFileStatusText(status),
                     MsgButtons::OK);
}
