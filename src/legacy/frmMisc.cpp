#include "frmMisc.h"

#include "basic/numbers.h"
#include "data/globals.h"
#include "data/legacyhook.h"
#include "eelist.h"
#include "eeoffsets.h"
#include "link/binding.h"
#include "link/host.h"
#include "link/rawee.h"
#include "link/sequence.h"
#include "platform/controls.h"
#include "platform/errors.h"
#include "platform/eventlog.h"
#include "platform/pacer.h"
#include "platform/serialport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTabBar>
#include <QTimer>
#include <algorithm>

int32_t legacyLambdaType = 0;

namespace {

constexpr int accelCells = 10;
constexpr int legacyImageLast = 3000;

// Bits of ecuFeatures that enable groups of boxes.
constexpr int featureAccel = 4;
constexpr int featureVolt = 8;
constexpr int featureLambda = 9;

// Where the pages sit: the selected one in view, the others far to the left.
constexpr int pageInView = 50;
constexpr int pageOutOfView = -20000;
constexpr int pageTop = 50;

constexpr int tabKeyCode = 9;
constexpr int ctrlShiftState = 2;

const char* const launchModes[] = {"Launch -no delay",
                                   "Launch with delay (analog input)",
                                   "Launch with delay (fixed, stored)",
                                   "Accel limit (time analog input)",
                                   "Accel limit (time fixed, stored)",
                                   "Accel limit (all time)"};

// The boxes that keep a raw value in their tool tip and show it scaled.
struct RawValueBox {
    const char* name;
    double scale;  // per raw unit; 0: tickTime256, whose value is set at start-up
    int32_t limit; // the highest raw value its editor steps to
};
const RawValueBox rawValueBoxes[] = {
    {"txtStart", 0, 200},         {"txtRyyppy", 0, 200},          {"txtVolt", 0, 50},
    {"txtChargeTime", 0.02, 250}, {"txtALS_ign_retard", 4.5, 15}, {"txtALS_fuel", 5, 15},
};
constexpr int32_t accelLimit = 100;

// The key codes the value editors answer.
constexpr int keyLeft = 37, keyUp = 38, keyRight = 39, keyDown = 40, keyPlus = 187, keyMinus = 189;

// A Qt key as the value editors know it: the main keyboard's plus and minus (never the numeric
// pad's) and the arrows; 0 for any other key.
int editorKeyCode(const QKeyEvent& event) {
    const bool keypad = event.modifiers() & Qt::KeypadModifier;
    switch (event.key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        return keypad ? 0 : keyPlus;
    case Qt::Key_Minus:
        return keypad ? 0 : keyMinus;
    case Qt::Key_Left:
        return keyLeft;
    case Qt::Key_Up:
        return keyUp;
    case Qt::Key_Right:
        return keyRight;
    case Qt::Key_Down:
        return keyDown;
    default:
        return 0;
    }
}

int32_t steppedRaw(int32_t raw, int keyCode, int32_t limit) {
    if (keyCode == keyPlus) return raw >= limit ? limit : raw + 1;
    return raw <= 0 ? 0 : raw - 1;
}

// A scaled value as the window writes it: rounded to four decimals, no trailing zeros.
QString scaledText(double value) {
    return numberText(roundToDecimals(value, 4));
}

const QColor cellWhite(255, 255, 255);
const QColor cellRed(255, 0, 0);

// Sets one option of a group on its own, as the window's design does: clearing the chosen one
// leaves the group with none chosen.
void setOption(QRadioButton* option, bool on) {
    if (on || !option->isChecked()) {
        option->setChecked(on);
        return;
    }
    option->setAutoExclusive(false);
    option->setChecked(false);
    option->setAutoExclusive(true);
}

void setControlText(QWidget* control, const QString& text) {
    if (auto* box = qobject_cast<QLineEdit*>(control))
        box->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(text);
}

// Selects entry `entry` of a list; an entry the list lacks is an error.
void selectEntry(QWidget* control, int32_t entry) {
    auto* list = qobject_cast<QComboBox*>(control);
    if (!list) return;
    checkSubscript(entry, list->count() - 1);
    list->setCurrentIndex(entry);
}

// The signed 16-bit value of two bytes of the older image, low byte first.
int16_t imageWord(int32_t low) {
    checkSubscript(low, legacyImageLast - 1);
    return int16_t(legacyEEImage[size_t(low)] | legacyEEImage[size_t(low) + 1] << 8);
}

// ---- Incoming values -------------------------------------------------------------------------
// How a row finds its offsets.
enum class At {
    Table,     // eeOffset(offset) + delta, then the following count - 1 offsets
    Fixed,     // offset itself, and the following count - 1
    EachTable, // element n at eeOffset(offset + n): a constant of its own per element
};

// What a row does with the value.
enum class Show {
    RawInto,      // the box's tool tip, then its scaled redraw
    Flags,        // check box i ticked when bit i is set
    AccelCell,    // value times tickTime256, scaled format
    SensorType,   // selects entry value, entry 0 above 5
    Nothing,      //
    Text,         // the value as a decimal integer
    LoadMode,     // option 0 when 0, option 1 otherwise
    ImageWord,    // the signed word of the image bytes at eeOffset(pair) and the next
    Entry,        // selects entry value
    PwmMode,      // options of PWM1 by bits 0..3, then PWM2 by bits 4..7
    LambdaType,   // option 0 when non-zero, option 1 when zero; legacyLambdaType
    IdleHighByte, // the unsigned word of the image bytes at eeOffset(pair) and this offset
    Doubled,      // twice the value
};

struct ReadRow {
    int32_t offset;
    At at;
    int count; // offsets the row covers; the control array's element is the position among them
    Show show;
    const char* control;
    int delta = 0;    // added to the table's offset
    int32_t pair = 0; // ImageWord, IdleHighByte: the constant of the low byte
};

// First match wins.
const ReadRow readRows[] = {
    {eeChargeTime, At::Table, 1, Show::RawInto, "txtChargeTime"},
    {eeVoltCorrection, At::Table, 1, Show::RawInto, "txtVolt"},
    {eeMiscFlags, At::Table, 1, Show::Flags, "chkMisc2"},
    {eeAccelTable, At::Table, 10, Show::AccelCell, "txtAccel"},
    {eeMapSensorType, At::Table, 1, Show::SensorType, "ComboMapSensorType"},
    {eeRaw1028, At::Table, 1, Show::Nothing, ""},
    {eeChoke, At::Table, 1, Show::RawInto, "txtRyyppy"},
    {eeStartHelp, At::Table, 1, Show::RawInto, "txtStart"},
    {eeStartHelpLength, At::Table, 1, Show::Text, "txtStartHelpLen"},
    {eeChokeEndTemp, At::Table, 1, Show::Text, "txtChokeEnd"},
    {eeTpsMin, At::Table, 1, Show::Text, "lblMINTHR"},
    {eeTpsMax, At::Table, 1, Show::Text, "lblMAXTHR"},
    {eeLoadOffset, At::Fixed, 1, Show::Text, "txtLoadOffset"},
    {eeLoadGain, At::Fixed, 1, Show::Text, "txtLoadGain"},
    {eeLoadMode, At::Fixed, 1, Show::LoadMode, "optLoadMode"},
    {eeBoostSetpoints, At::Fixed, 16, Show::Text, "txtBoostTav"},
    {eeMotorBrakeLow, At::Table, 1, Show::ImageWord, "txtMotorBrakeLow", 1, eeMotorBrakeLow},
    {eeMotorBrakeHigh, At::Table, 1, Show::ImageWord, "txtMotorBrakeHigh", 1, eeMotorBrakeHigh},
    {eeLaunchRpm, At::Table, 1, Show::ImageWord, "txtLaunchcontrol", 0, eeLaunchRpm},
    {eeLaunchRpmHigh, At::Table, 1, Show::ImageWord, "txtLaunchcontrol", 0, eeLaunchRpm},
    {eeLaunchMode, At::Table, 1, Show::Entry, "ComboLaunchMode"},
    {eeIgnEdge, At::Table, 1, Show::Text, "txtIgnEdge"},
    {eeInjMode, At::Table, 1, Show::Text, "txtInjMode"},
    {eeInjMultiplier, At::Table, 1, Show::Text, "txtInjMultiplier"},
    {eePwmMode, At::Table, 1, Show::PwmMode, ""},
    {eeNtc1, At::Table, 1, Show::Text, "txtNTC1"},
    {eeNtc2, At::Table, 1, Show::Text, "txtNTC2"},
    {eeLambdaType, At::Table, 1, Show::LambdaType, "optLambdaType"},
    {eeInjAdvance0, At::EachTable, 16, Show::Text, "txtInjAdv"},
    {eeIdleFuelMap, At::Table, 16, Show::Text, "txtInjIdleMap"},
    {eeIdleAdvance, At::Table, 5, Show::Text, "txtIdleAdv"},
    {eeAlsIgnRetard, At::Table, 1, Show::RawInto, "txtALS_ign_retard"},
    {eeAlsFuel, At::Table, 1, Show::RawInto, "txtALS_fuel"},
    {eeLaunchDelay, At::Table, 1, Show::Text, "txtlaunchdelay"},
    {eeFlatShiftStartDelay, At::Table, 1, Show::Text, "txtflatshiftstartdelay"},
    {eeFlatShiftStopDelay, At::Table, 1, Show::Text, "txtflatshiftstopdelay"},
    {eeAccelDelay, At::Table, 1, Show::Text, "txtAccelDelay"},
    {eeAccelLimiterMode, At::Table, 1, Show::Text, "txtAccelLimiterMode"},
    {eeAccelLimiterValue, At::Table, 1, Show::Text, "txtAccelLimiterValue"},
    {eeIdleValveMax, At::Table, 1, Show::Text, "txtIdleValveMax"},
    {eeIdleValveMin, At::Table, 1, Show::Text, "txtIdleValveMin"},
    {eeIdleValveSetpoint, At::Table, 1, Show::Text, "txtIdleValveSetpoint"},
    {eeIdleValveSetpointHigh, At::Table, 1, Show::IdleHighByte, "txtIdleValveSetpoint", 0,
     eeIdleValveSetpoint},
    {eeOilWarning, At::Table, 1, Show::Text, "txtOilWarning"},
    {eeAirWarning, At::Table, 1, Show::Text, "txtAirWarning"},
    {eeWaterWarning, At::Table, 1, Show::Text, "txtWaterWarning"},
    {eeTemp4Warning, At::Table, 1, Show::Text, "txtTemp4Warning"},
    {eeVolt1Warning, At::Table, 1, Show::Doubled, "txtVolt1Warning"},
    {eeVolt2Warning, At::Table, 1, Show::Doubled, "txtVolt2Warning"},
    {eeVolt3Warning, At::Table, 1, Show::Doubled, "txtVolt3Warning"},
    {eeVolt4Warning, At::Table, 1, Show::Doubled, "txtVolt4Warning"},
    {eeColdRpmLimit, At::Table, 1, Show::Text, "txtColdRPMlimit"},
    {eeNtc3, At::Table, 1, Show::Text, "txtNTC3"},
    {eeNtc4, At::Table, 1, Show::Text, "txtNTC4"},
    {eeNtcMultiplier, At::Table, 1, Show::Text, "txtNTCMultiplier"},
    {eeBoostIgnCut, At::Table, 1, Show::Text, "txtBoostIgnCut"},
};

// The position of osote among the row's offsets, or -1.
int rowElement(const ReadRow& row, int32_t osote) {
    if (row.at == At::EachTable) {
        for (int n = 0; n < row.count; ++n)
            if (osote == eeOffset(row.offset + n)) return n;
        return -1;
    }
    const int32_t first = row.at == At::Fixed ? row.offset : eeOffset(row.offset) + row.delta;
    return osote >= first && osote < first + row.count ? osote - first : -1;
}

// ---- The read-all ----------------------------------------------------------------------------
constexpr int readAllPause = 150;
constexpr int readAllPollInterval = 500;
constexpr double noFigure = -1;

// One request of the read-all, or a loop of them over offset + i.
struct ReadAllStep {
    int32_t offset;
    int delta = 0;
    int count = 1;
    double figure = noFigure; // progress after request i: figure + i * perStep
    double perStep = 0;
    double afterLoop = noFigure; // progress once the loop is done
    bool secondPause = false;    // another pause once the request (or the loop) is done
    bool word = false;
    bool fixed = false; // offset is the offset itself, not a constant of the table
};

const ReadAllStep readAllSteps[] = {
    {.offset = eeMotorBrakeLow, .figure = 10},
    {.offset = eeMotorBrakeLow, .delta = 1},
    {.offset = eeMotorBrakeHigh},
    {.offset = eeMotorBrakeHigh, .delta = 1, .figure = 12},
    {.offset = eeLaunchRpm, .secondPause = true},
    {.offset = eeLaunchRpmHigh},
    {.offset = eeLaunchMode},
    {.offset = eeIgnEdge},
    {.offset = eeIdleAdvance, .count = 5, .figure = 16, .perStep = 1, .afterLoop = 20, .secondPause = true},
    {.offset = eeAccelDelay},
    {.offset = eeStartHelpLength},
    {.offset = eeChokeEndTemp, .fixed = true},
    {.offset = eeInjAdvance0, .count = 16, .figure = 45, .perStep = 1, .secondPause = true},
    {.offset = eeInjMode},
    {.offset = eeInjMultiplier, .figure = 12},
    {.offset = eeMiscFlags, .figure = 20},
    {.offset = eeLoadOffset, .figure = 22, .fixed = true},
    {.offset = eeLoadGain, .fixed = true},
    {.offset = eeLoadMode, .secondPause = true, .fixed = true},
    {.offset = eePwmMode, .figure = 25},
    {.offset = eeBoostSetpoints, .count = 16, .figure = 25, .perStep = 1},
    {.offset = eeLambdaType},
    {.offset = eeNtc1},
    {.offset = eeNtc2, .figure = 43},
    {.offset = eeNtc3},
    {.offset = eeNtc4},
    {.offset = eeNtcMultiplier, .figure = 45},
    {.offset = eeIdleFuelMap, .count = 16, .figure = 70, .perStep = 0.5},
    {.offset = eeAlsIgnRetard},
    {.offset = eeAlsFuel},
    {.offset = eeLaunchDelay},
    {.offset = eeFlatShiftStartDelay},
    {.offset = eeFlatShiftStopDelay, .figure = 87},
    {.offset = eeIdleValveMax},
    {.offset = eeIdleValveMin},
    {.offset = eeIdleValveSetpoint},
    {.offset = eeIdleValveSetpointHigh, .figure = 90},
    {.offset = eeBoostIgnCut},
    {.offset = eeWaterWarning, .figure = 91},
    {.offset = eeOilWarning},
    {.offset = eeAirWarning},
    {.offset = eeTemp4Warning},
    {.offset = eeVolt1Warning, .figure = 92},
    {.offset = eeVolt2Warning},
    {.offset = eeVolt3Warning},
    {.offset = eeVolt4Warning, .figure = 93},
    {.offset = eeColdRpmLimit, .secondPause = true, .word = true},
    {.offset = eeRaw500},
    {.offset = eeRaw501},
    {.offset = eeRaw520},
    {.offset = eeRaw521},
    {.offset = eeRaw522, .figure = 94},
    {.offset = eeRaw1002},
    {.offset = eeRaw1000, .word = true},
    {.offset = eeRaw514},
    {.offset = eeRaw513},
    {.offset = eeTpsMin},
    {.offset = eeTpsMax},
    {.offset = eeStartHelp},
    {.offset = eeChoke},
    {.offset = eeChokeEndTemp, .figure = 95},
    {.offset = eeChargeTime},
    {.offset = eeRaw10},
    {.offset = eeRaw9},
    {.offset = eeRaw8},
    {.offset = eeInjMultiplier},
    {.offset = eeLaunchMode},
    {.offset = eeLaunchDelay},
    {.offset = eeAccelLimiterMode},
    {.offset = eeAccelLimiterValue},
    {.offset = eeVoltCorrection},
    {.offset = eeAccelTable, .count = 10, .figure = 95, .perStep = 0.5, .secondPause = true},
    {.offset = eeRaw1028},
    {.offset = eeMapSensorType},
};

} // namespace

// ---- Loading ---------------------------------------------------------------------------------

frmMisc& frmMisc::load() {
    if (!loaded()) {
        SingleWindow<frmMisc>::load();
        loaded()->loadWindow();
    }
    return *loaded();
}

void frmMisc::routeLegacyEEUpdates() {
    setLegacyEEUpdateHook([](int32_t value, int32_t offset, bool bit16) {
        skipOnError([&] { frmMisc::load().UpdateReadEE(value, offset, bit16); });
    });
}

frmMisc::frmMisc() {
    setObjectName(QStringLiteral("frmMisc"));
    setWindowTitle(QStringLiteral("Misc"));
    // Closed by the user, the window is destroyed and created again on next use.
    setAttribute(Qt::WA_DeleteOnClose);
    if (QWidget* main = linkHost() ? linkHost()->hostWindow() : nullptr) setWindowIcon(main->windowIcon());
    resize(twipsToPixels(7800), twipsToPixels(6800));
    buildPages();
    bindMembers();

    TimerInitialGetData = controls::timer(this, "TimerInitialGetData", 100);
    TimeOutTimer = controls::timer(this, "TimeOutTimer", 1000);
    connect(TimerInitialGetData, &QTimer::timeout, this, [this] {
        TimerInitialGetData->stop();
        btnLoad_Click();
    });
    connect(TimeOutTimer, &QTimer::timeout, this, [this] { ++timeOutCount_; });
    connect(tbsOptions, &QTabBar::currentChanged, this,
            [this](int) { skipOnError([&] { tbsOptions_Click(); }); });
    connect(ListView1, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* row) { ListView1_Click(row); });
    registerSequenceStarter(btnLoad);
    connect(btnLoad, &QPushButton::clicked, this, [this] { btnLoad_Click(); });
    connectSaveButtons();

    // Its own use of the hand-over (the start-up one does the same).
    routeLegacyEEUpdates();
}

void frmMisc::loadWindow() {
    tbsOptions_Click();
    FrameMisc2->setVisible(true);
    ListView1->setVisible(true);

    const auto enableBy = [](const std::vector<QLineEdit*>& boxes, int bit) {
        for (QLineEdit* box : boxes)
            box->setEnabled((ecuFeatures >> bit) & 1);
    };
    enableBy(txtLambdaTav, featureLambda);
    enableBy(txtLambdaVaik, featureLambda);
    enableBy(txtAccel, featureAccel);
    enableBy(txtVolt, featureVolt);

    // The lambda type is asked for at once. It is a raw read: no pending entry, so the answer
    // reaches only UpdateReadEE.
    skipOnError([] { readEEByte(static_cast<int16_t>(eeOffset(eeLambdaType)), Value(), false); });

    opt_injofftype[injOffType != 0 ? 0 : 1]->setChecked(true);
    ListView1->setUp();

    for (const parameterRecord& record : parameterTable)
        Combo1->addItem(record.name);
    Combo1->setCurrentIndex(0);
    Combo1_Click();
    connect(Combo1, &QComboBox::currentIndexChanged, this, [this] { skipOnError([&] { Combo1_Click(); }); });

    for (const char* mode : launchModes)
        ComboLaunchMode->addItem(QString::fromLatin1(mode));
    ComboLaunchMode->setCurrentIndex(0);

    for (size_t i = 0; i < mapSensorInfos.size(); ++i)
        ComboMapSensorType->addItem(i < mapSensorNames.size() ? mapSensorNames[i] : QString());
    ComboMapSensorType->setCurrentIndex(0);
    // Selecting the entry shows its description; the load then shows it once more.
    ComboMapSensorType_Click();
    ComboMapSensorType_Click();
    connect(ComboMapSensorType, &QComboBox::currentIndexChanged, this,
            [this] { skipOnError([&] { ComboMapSensorType_Click(); }); });

    for (QLineEdit* box : {txtStart, txtRyyppy, txtChargeTime, txtALS_fuel, txtALS_ign_retard})
        box->installEventFilter(this);
    for (auto* array : {&txtAccel, &txtVolt})
        for (QLineEdit* box : *array)
            box->installEventFilter(this);

    TimeOutTimer->start();
    TimerInitialGetData->start();
}

// ---- Tabs, keys, clicks ----------------------------------------------------------------------

void frmMisc::tbsOptions_Click() {
    const int selected = tbsOptions->currentIndex();
    for (int i = 0; i < tbsOptions->count(); ++i) {
        checkSubscript(i, int(picOptions.size()) - 1);
        QWidget* page = picOptions[size_t(i)];
        const bool inView = i == selected;
        page->move(twipsToPixels(inView ? pageInView : pageOutOfView), twipsToPixels(pageTop));
        page->setEnabled(inView);
    }
}

void frmMisc::Form_KeyDown(int KeyCode, int Shift) {
    try {
        if (KeyCode != tabKeyCode || Shift != ctrlShiftState) return;
        const int current = tbsOptions->currentIndex();
        const int next = current >= tbsOptions->count() - 1 ? 0 : current + 1;
        const QSignalBlocker quiet(tbsOptions); // the click below is the one switch
        tbsOptions->setCurrentIndex(next);
        tbsOptions_Click();
    } catch (const std::exception& e) {
        writeEventLog(errorDescription(e));
    }
}

void frmMisc::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers m = event->modifiers();
    const int shift =
        (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
    Form_KeyDown(event->key() == Qt::Key_Tab ? tabKeyCode : event->key(), shift);
    QWidget::keyPressEvent(event);
}

void frmMisc::ListView1_Click(QTreeWidgetItem* row) {
    if (!row) return;
    skipOnError([&] { TextOs->setText(numberText(leadingNumber(row->text(1)))); });
    TextArvo->setFocus();
}

void frmMisc::Combo1_Click() {
    const int p = Combo1->currentIndex();
    checkSubscript(p, parameterCount - 1);
    const parameterRecord& record = parameterTable[size_t(p)];
    txtParName->setText(record.name);
    txtParDesc->setText(record.description);
    txtParOffset->setText(numberText(record.offset));
    txtParScale->setText(numberText(record.scale));
    txtParWarning->setText(numberText(record.warning));
}

void frmMisc::ComboMapSensorType_Click() {
    const int entry = ComboMapSensorType->currentIndex();
    checkSubscript(entry, int(mapSensorInfos.size()) - 1);
    lblMAPtypeInfo->setText(mapSensorInfos[size_t(entry)]);
}

// ---- Values ----------------------------------------------------------------------------------

void frmMisc::showRawValue(QLineEdit* box) {
    for (const RawValueBox& kind : rawValueBoxes) {
        if (box->objectName() != QLatin1String(kind.name)) continue;
        const double scale = kind.scale == 0 ? tickTime256 : kind.scale;
        box->setText(scaledText(leadingNumber(box->toolTip()) * scale));
        return;
    }
}

void frmMisc::putRawValue(QLineEdit* box, int32_t raw) {
    box->setToolTip(numberText(raw));
    showRawValue(box);
}

void frmMisc::valueEditorKey(QLineEdit* box, int keyCode) {
    std::vector<QLineEdit*>* array = nullptr;
    for (auto* candidate : {&txtAccel, &txtVolt})
        if (std::find(candidate->begin(), candidate->end(), box) != candidate->end()) array = candidate;
    if (array) {
        const auto i = size_t(std::find(array->begin(), array->end(), box) - array->begin());
        if (keyCode == keyUp) keyCode = keyPlus;
        if (keyCode == keyDown) keyCode = keyMinus;
        if (keyCode == keyLeft && i > 0) (*array)[i - 1]->setFocus();
        if (keyCode == keyRight && i + 1 < array->size()) (*array)[i + 1]->setFocus();
    }
    const bool step = keyCode == keyPlus || keyCode == keyMinus;
    if (array == &txtAccel) {
        if (!step) return;
        // The cell keeps its value as its own text in ms: step the count behind it.
        bool ok = false;
        const double ms = localeNumber(box->text(), &ok);
        if (!ok || tickTime256 == 0) return;
        const auto raw = int32_t(roundHalfEven(ms / tickTime256));
        box->setText(numberText(raw));
        box->setReadOnly(true);
        const auto cell = size_t(std::find(txtAccel.begin(), txtAccel.end(), box) - txtAccel.begin());
        showAccelValue(cell, steppedRaw(raw, keyCode, accelLimit));
        return;
    }
    for (const RawValueBox& kind : rawValueBoxes) {
        if (box->objectName() != QLatin1String(kind.name)) continue;
        if (step) {
            box->setReadOnly(false);
            putRawValue(box, steppedRaw(int32_t(leadingNumber(box->toolTip())), keyCode, kind.limit));
            box->setReadOnly(true);
        }
        showRawValue(box);
        return;
    }
}

bool frmMisc::eventFilter(QObject* watched, QEvent* event) {
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (box && event->type() == QEvent::KeyPress) {
        const int code = editorKeyCode(*static_cast<QKeyEvent*>(event));
        skipOnError([&] { valueEditorKey(box, code); });
        if (code != 0) return true; // the step or the move is the whole effect of the key
    }
    return QWidget::eventFilter(watched, event);
}

void frmMisc::showAccelValue(size_t cell, int32_t raw) {
    txtAccel.at(cell)->setText(scaledText(raw * tickTime256));
}

void frmMisc::UpdateReadEE(int32_t arvo, int32_t osote, bool bit16) {
    // The byte image: a word reply (or an offset the image marks 16-bit) is kept only when it is
    // below 256; anything that is not a byte value is never stored.
    skipOnError([&] {
        if (osote < 0 || osote >= eeImageSize) return; // no image entry to consult
        const bool word = bit16 || eeImage[static_cast<size_t>(osote)].is16bit;
        if (word && arvo >= 256) return;
        if (arvo < 0 || arvo > 255 || osote > legacyImageLast) return;
        legacyEEImage[static_cast<size_t>(osote)] = static_cast<uint8_t>(arvo);
    });

    // The window's control for the offset.
    skipOnError([&] {
        for (const ReadRow& row : readRows) {
            const int element = rowElement(row, osote);
            if (element < 0) continue;
            const auto control = [&] {
                return controlArray(QString::fromLatin1(row.control)).at(size_t(element));
            };
            switch (row.show) {
            case Show::RawInto:
                putRawValue(qobject_cast<QLineEdit*>(control()), arvo);
                break;
            case Show::Flags:
                for (size_t i = 0; i < chkMisc2.size(); ++i)
                    chkMisc2[i]->setChecked(arvo & bitMask[i]);
                break;
            case Show::AccelCell:
                showAccelValue(size_t(element), arvo);
                break;
            case Show::SensorType:
                selectEntry(control(), arvo > 5 ? 0 : arvo);
                break;
            case Show::Nothing:
                break;
            case Show::Text:
                setControlText(control(), numberText(arvo));
                break;
            case Show::LoadMode:
                setOption(optLoadMode[0], arvo == 0);
                setOption(optLoadMode[1], arvo != 0);
                break;
            case Show::ImageWord:
                setControlText(control(), numberText(imageWord(eeOffset(row.pair))));
                break;
            case Show::Entry:
                selectEntry(control(), arvo);
                break;
            case Show::PwmMode:
                for (size_t j = 0; j < OptionPWM1.size(); ++j)
                    setOption(OptionPWM1[j], arvo & bitMask[j]);
                for (size_t j = 0; j < OptionPWM2.size(); ++j)
                    setOption(OptionPWM2[j], arvo & bitMask[j + 4]);
                break;
            case Show::LambdaType:
                legacyLambdaType = arvo;
                // Each option is set on its own, as the window does: the pair stays one choice.
                setOption(optLambdaType[0], arvo != 0);
                setOption(optLambdaType[1], arvo == 0);
                break;
            case Show::IdleHighByte: {
                // Rebuilt from both image bytes, so the same high byte arriving twice counts once.
                const int32_t low = eeOffset(row.pair);
                checkSubscript(low, legacyImageLast);
                checkSubscript(osote, legacyImageLast);
                setControlText(control(),
                               numberText(legacyEEImage[size_t(low)] + legacyEEImage[size_t(osote)] * 256));
                break;
            }
            case Show::Doubled:
                setControlText(control(), numberText(qint64(arvo) * 2));
                break;
            }
            return;
        }
        TextArvo->setText(numberText(arvo));
    });
}

bool frmMisc::LoadMisc2(std::span<const uint8_t> indata) {
    timeOutCount_ = 0;
    LinkHost* const host = linkHost();
    if (host) host->setLivePollActive(false);
    sleepMs(300);

    // The fields in order; the first byte missing ends the block.
    const auto fields = [&] {
        const auto has = [&](size_t i) { return i < indata.size(); };
        for (size_t i = 0; i < accelCells; ++i) {
            if (!has(i)) return false;
            showAccelValue(i, indata[i]);
        }
        if (!has(10)) return false;
        putRawValue(txtStart, indata[10]);
        if (!has(11)) return false;
        putRawValue(txtRyyppy, indata[11]);
        for (size_t i = 0; i < txtVolt.size(); ++i) {
            if (!has(12 + i)) return false;
            txtVolt[i]->setToolTip(numberText(indata[12 + i]));
        }
        for (QLineEdit* box : txtVolt)
            showRawValue(box);
        if (!has(16)) return false;
        putRawValue(txtChargeTime, indata[16]);
        if (!has(17)) return false;
        tpsMin = indata[17];
        lblMINTHR->setText(numberText(tpsMin));
        if (!has(18)) return false;
        tpsMax = indata[18];
        lblMAXTHR->setText(numberText(tpsMax));
        return true;
    };
    const bool complete = fields();
    if (complete) {
        TimeOutTimer->stop();
        timeOutCount_ = 0;
        sleepMs(300);
    }
    if (host && linkHost() == host) host->setLivePollActive(true);
    return complete;
}

void frmMisc::loadLambdaTables(std::span<const uint8_t> bytes) {
    for (size_t i = 0; i < bytes.size() && i < txtLambdaTav.size() + txtLambdaVaik.size(); ++i) {
        QLineEdit* box = i < txtLambdaTav.size() ? txtLambdaTav[i] : txtLambdaVaik[i - txtLambdaTav.size()];
        box->setText(numberText(bytes[i]));
    }
}

void frmMisc::showAccelCell() {
    skipOnError([&] {
        if (accelIndex < 0 || accelIndex >= accelCells) return;
        if (accelIndex == markedCell_ && prevAccelIndex == accelIndex) return;
        setControlBackColor(txtAccel.at(static_cast<size_t>(prevAccelIndex)), cellWhite);
        setControlBackColor(txtAccel.at(static_cast<size_t>(accelIndex)), cellRed);
        prevAccelIndex = accelIndex;
        markedCell_ = accelIndex;
    });
}

void frmMisc::markAccelCell() {
    if (accelIndex >= 0 && accelIndex < accelCells)
        load().showAccelCell();
    else if (frmMisc* window = loaded())
        window->showAccelCell();
}

// ---- The read-all ----------------------------------------------------------------------------

void frmMisc::btnLoad_Click() {
    if (newCommunication == 1) return;
    SequenceRun run;
    if (!run) {
        setHostCaption(sequenceBusyText);
        return;
    }
    if (!hostPortOpen()) {
        setWindowTitle(notConnectedText);
        return;
    }
    // The run lets events run: the window, or the whole program, may close meanwhile.
    const QPointer<frmMisc> self(this);
    LinkHost* const host = linkHost();
    const auto hostAlive = [host] { return host && linkHost() == host; };
    double shown = 0; // the last progress figure
    const auto progress = [&](double figure) {
        shown = figure;
        if (self) setWindowTitle(legacyLoadingText + numberText(figure) + QStringLiteral("%"));
    };
    // The line gone part-way (lost, or Disconnect pressed) ends the run there: nothing more is
    // asked for, and the caption says where it stopped instead of "Received 100%".
    bool stopped = false;
    const auto stopping = [&] { return stopped = stopped || transferStopped(); };

    int pollInterval = 0;
    if (host) {
        host->setLivePollActive(false);
        pollInterval = host->livePollInterval();
        host->setLivePollInterval(readAllPollInterval);
    }
    progress(0);
    sleepMs(30);
    if (hostPortOpen()) skipOnError([] { hostPort()->write(QByteArrayLiteral("e")); });
    doEvents();
    if (!stopping()) sleepMs(readAllPause);

    // The requests in order; a pause and the events after every one but the last.
    int remaining = 0;
    for (const ReadAllStep& step : readAllSteps)
        remaining += step.count;
    for (const ReadAllStep& step : readAllSteps) {
        for (int i = 0; i < step.count && self && !stopping(); ++i) {
            const int32_t offset = (step.fixed ? step.offset : eeOffset(step.offset)) + step.delta + i;
            skipOnError([&] {
                const int16_t at = toInt16(offset);
                step.word ? readEEWord(at, Value(), false) : readEEByte(at, Value(), false);
            });
            if (step.figure != noFigure) progress(step.figure + i * step.perStep);
            if (--remaining > 0) {
                sleepMs(readAllPause);
                doEvents();
            }
        }
        if (!self || stopping()) break;
        if (step.afterLoop != noFigure) progress(step.afterLoop);
        if (step.secondPause) sleepMs(readAllPause);
    }

    if (hostAlive()) {
        host->setLivePollActive(true);
        host->setLivePollInterval(pollInterval);
    }
    if (self)
        setWindowTitle(stopped ? transferStoppedAtText(numberText(shown) + QStringLiteral("%"))
                               : legacyReceivedText);
}
