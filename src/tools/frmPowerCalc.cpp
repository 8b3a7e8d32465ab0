/*
 * Works out road speed from the live engine speed and the car's gearing, and times how long the
 * engine takes to get from a start to a stop speed. Timer1 drives it all: each tick computes the
 * speed, then starts or ends a measurement or makes the next one possible. The flags armed and
 * running carry the state between ticks, while startCount and stopCount hold the clock readings
 * that elapsedMs turns into milliseconds. A finished run goes to the list and then, through
 * SaveAcc, to a text file named after the car file. The car boxes are loaded and saved as lines
 * whose order carFileBoxes alone decides.
 */
#include "frmPowerCalc.h"

#include "basic/datetext.h"
#include "basic/numbers.h"
#include "data/filedialogs.h"
#include "data/fileerror.h"
#include "data/globals.h"
#include "link/host.h"
#include "platform/clock.h"
#include "platform/controls.h"
#include "platform/errors.h"
#include "platform/picturebox.h"
#include "platform/prompts.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <cmath>

namespace {

// The monotonic clock counts milliseconds.
constexpr qint64 clockFrequency = 1000;

// The car boxes of the upper frame, top to bottom, with their captions and design texts.
struct CarBoxRow {
    const char* label;
    QString caption;
    const char* box;
    int index; // element of a control array, or -1
    QString text;
};
// buildControls assigns the boxes to members by their position in this table, so a row inserted or
// moved here needs the same change there.
const std::vector<CarBoxRow>& carBoxRows() {
    static const std::vector<CarBoxRow> rows = {
        {"Label1", QStringLiteral("Name"), "txtCarName", -1, QStringLiteral("Ritmo Abarth")},
        {"Label2", QStringLiteral("Perä"), "txtPera", -1, QStringLiteral("3.4")},
        {"Label3", QStringLiteral("vaihde1"), "txtVaihde", 0, QStringLiteral("3.583")},
        {"Label4", QStringLiteral("vaihde2"), "txtVaihde", 1, QStringLiteral("2.235")},
        {"Label5", QStringLiteral("vaihde3"), "txtVaihde", 2, QStringLiteral("1.542")},
        {"Label6", QStringLiteral("vaihde4"), "txtVaihde", 3, QStringLiteral("1.154")},
        {"Label7", QStringLiteral("vaihde5"), "txtVaihde", 4, QStringLiteral("0.967")},
        {"Label8", QStringLiteral("käytetty vaihde"), "txtUsedGear", -1, QStringLiteral("3")},
        {"Label9", QStringLiteral("paino"), "txtPaino", -1, QStringLiteral("1150")},
        {"Label10", QStringLiteral("renkaan halkaisija"), "txtrengas", -1, QStringLiteral("56.6")},
        {"Label11", QStringLiteral("nopeus"), "txtSpeed", -1, QStringLiteral("0")},
    };
    return rows;
}

// Layout in twips.
constexpr double labelLeft = 120, labelWidth = 1860, boxLeft = 2040, boxWidth = 2280, rowHeight = 300,
                 boxHeight = 285, firstRowTop = 240;

QLineEdit* addBox(QWidget* parent, const CarBoxRow& row, double top) {
    controls::place(controls::label(parent, row.label, row.caption), labelLeft, top, labelWidth, boxHeight);
    auto* box = new QLineEdit(row.text, parent);
    if (row.index >= 0)
        controls::element(box, row.box, row.index);
    else
        controls::named(box, row.box);
    controls::place(box, boxLeft, top, boxWidth, boxHeight);
    return box;
}

// The program's arithmetic raises an overflow instead of going on with an infinity.
double finiteOrOverflow(double value) {
    // Also stops a value that is not a number, as that is not finite either. The error ends the
    // tick before such a speed reaches txtSpeed.
    if (!std::isfinite(value)) throw overflowError();
    return value;
}

// The date and time as the system writes a date with a time of day.
QString generalDateText(const QDateTime& when) {
    return dateText(when.date()) + QLatin1Char(' ') + systemTimeText(when.time());
}

} // namespace

// ---- The window ----------------------------------------------------------------------------

frmPowerCalc::frmPowerCalc() {
    setObjectName(QStringLiteral("frmPowerCalc"));
    setWindowTitle(QStringLiteral("Tuning helper"));
    // Closed by the user, the window is destroyed and created again on next use.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint |
                   Qt::WindowTitleHint);
    controls::setSizeTwips(this, 4770, 7020);
    buildControls();

    if (LinkHost* host = linkHost())
        if (QWidget* main = host->hostWindow()) setWindowIcon(main->windowIcon());
    imgLed[0]->setPicture(ledGrey);

    counterFrequency = clockFrequency;
    startCount = monotonicMs();
    stopCount = monotonicMs();
    // Two readings taken directly after each other give the cost of a reading, which elapsedMs
    // takes off every measurement. On a millisecond clock this is normally 0.
    callOverhead = stopCount - startCount;

    if (storedCarFilePath().isEmpty()) storeCarFilePath(defaultCarFilePath());
    const CarFileRead read = readCarFile(carFilePath());
    // Lines are shown even when the read reports an error; boxes for which no line came keep their
    // design texts.
    showCarFile(read.lines);
    if (!read.ok()) Prompts::message(read.error);

    // Started last, so that the first tick finds the boxes filled and a read error already
    // reported.
    Timer1->start();
}

void frmPowerCalc::buildControls() {
    using namespace controls;
    Frame1 = named(new QGroupBox(this), "Frame1");
    place(Frame1, 120, 60, 4530, 3960);
    const auto& rows = carBoxRows();
    std::vector<QLineEdit*> boxes;
    for (size_t i = 0; i < rows.size(); ++i)
        boxes.push_back(addBox(Frame1, rows[i], firstRowTop + double(i) * rowHeight));
    txtCarName = boxes[0];
    txtPera = boxes[1];
    // Takes boxes 2 to 6, as the end position is not included: the five gears, with gear 1 at
    // index 0.
    txtVaihde.assign(boxes.begin() + 2, boxes.begin() + 7);
    txtUsedGear = boxes[7];
    txtPaino = boxes[8];
    txtrengas = boxes[9];
    txtSpeed = boxes[10];
    txtCarName->setAlignment(Qt::AlignCenter);
    for (size_t i = 1; i < boxes.size(); ++i)
        boxes[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Command3 = button(Frame1, "Command3", QStringLiteral("Load"));
    place(Command3, boxLeft, 3600, 1080, 315);
    Command2 = button(Frame1, "Command2", QStringLiteral("Save"));
    place(Command2, boxLeft + 1200, 3600, 1080, 315);

    Frame2 = named(new QGroupBox(this), "Frame2");
    place(Frame2, 120, 4080, 4530, 1620);
    // These two boxes stand in another frame and so are not in carBoxRows, but carFileBoxes
    // includes them in the car file.
    txtStartRPM = addBox(Frame2, {"Label12", QStringLiteral("Start RPM"), "txtStartRPM", -1, "2500"}, 240);
    txtStopRPM = addBox(Frame2, {"Label13", QStringLiteral("Stop RPM"), "txtStopRPM", -1, "6500"}, 540);
    for (QLineEdit* box : {txtStartRPM, txtStopRPM})
        box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    imgLed.push_back(element(new ImageBox(Frame2), "imgLed", 0));
    place(imgLed[0], labelLeft, 900, 240, 240);
    place(label(Frame2, "Label14", QStringLiteral("Timer in ON")), 480, 900, 1400, 255);
    lbltimer = label(Frame2, "lbltimer", QStringLiteral("0 ms"));
    place(lbltimer, boxLeft, 900, 1200, 255);
    Command1 = button(Frame2, "Command1", QStringLiteral("Clear Log"));
    place(Command1, boxLeft + 1200, 1200, 1080, 315);

    List1 = named(new QListWidget(this), "List1");
    place(List1, 120, 5760, 4530, 1200);

    Timer1 = timer(this, "Timer1", 50);
    Timer2 = timer(this, "Timer2", 190);

    connect(Timer1, &QTimer::timeout, this, &frmPowerCalc::Timer1_Timer);
    connect(Command1, &QPushButton::clicked, this, &frmPowerCalc::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmPowerCalc::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &frmPowerCalc::Command3_Click);
    // An edit may have cured the fault a tick reported, so the next failure is shown again.
    // Loading a car file has the same effect, since textChanged also fires for setText. txtSpeed
    // is not among these boxes; the tick writes it itself and would otherwise clear the mark on
    // its own.
    for (QLineEdit* box : carFileBoxes())
        connect(box, &QLineEdit::textChanged, this, [this] { tickErrorShown_ = false; });
}

// The order here is the line order of the car file, for reading and writing alike: 12 lines, from
// the name to the stop speed. Changing it would put the values of existing files into the wrong
// boxes. txtSpeed is left out because it is computed.
std::vector<QLineEdit*> frmPowerCalc::carFileBoxes() const {
    std::vector<QLineEdit*> boxes{txtCarName, txtPera};
    boxes.insert(boxes.end(), txtVaihde.begin(), txtVaihde.end());
    boxes.insert(boxes.end(), {txtUsedGear, txtPaino, txtrengas, txtStartRPM, txtStopRPM});
    return boxes;
}

void frmPowerCalc::showCarFile(const QStringList& lines) {
    const std::vector<QLineEdit*> boxes = carFileBoxes();
    // Stops at the shorter of the two: a short file leaves the remaining boxes unchanged, and
    // surplus lines are ignored.
    for (qsizetype i = 0; i < lines.size() && i < qsizetype(boxes.size()); ++i)
        boxes[size_t(i)]->setText(lines[i]);
}

void frmPowerCalc::Command3_Click() {
    // Its dialog waits until a transfer or a received frame's handling it was pressed in ended.
    if (Prompts::askWhenNotHeld(this, [this] { Command3_Click(); })) return;
    const QString path = Prompts::openFile(QStringLiteral("Open Car Settings file"),
                                           qtNameFilter(QStringLiteral("All Files (*.par)|*.par")));
    if (path.isEmpty()) return;
    const CarFileRead read = readCarFile(path);
    showCarFile(read.lines);
    // The path is remembered only after a read without error, so a failed load does not replace
    // the car file in use.
    if (read.ok()) storeCarFilePath(path);
}

void frmPowerCalc::Command2_Click() {
    if (Prompts::askWhenNotHeld(this, [this] { Command2_Click(); })) return;
    const QString path = Prompts::saveFile(QStringLiteral("Save Car Settings"),
                                           qtNameFilter(QStringLiteral("All Files (*.par)|*.par")));
    if (path.isEmpty()) return;
    QStringList lines;
    for (QLineEdit* box : carFileBoxes())
        lines << box->text();
    const TextWriteResult written = writeCarFile(path, lines);
    if (!written.ok) {
        showFileError(QStringLiteral("tablesave"), written.error, written.errorNumber);
        // Leaves before the path is stored, so a failed save keeps the earlier car file as the
        // current one.
        return;
    }
    storeCarFilePath(path);
}

void frmPowerCalc::Command1_Click() {
    // Empties the list only; runs already appended to the text file stay there.
    List1->clear();
}

qint64 frmPowerCalc::elapsedMs(qint64 count) const {
    const qint64 counts = (count - startCount) - callOverhead;
    // Whole milliseconds, cut down (also below zero).
    const qint64 scaled = counts * 1000;
    return scaled >= 0 ? scaled / counterFrequency : -((-scaled + counterFrequency - 1) / counterFrequency);
}

void frmPowerCalc::addEntry(const QString& entry) {
    List1->addItem(entry);
    List1->setCurrentRow(List1->count() - 1);
}

void frmPowerCalc::Timer1_Timer() {
    // Marks how far the tick has come; the number ends the error message and so tells which step
    // failed.
    int stage = 0;
    try {
        const double rpm = leadingNumber(linkHost() ? linkHost()->liveValueText(0) : QString());
        stage = 11;

        // Gear 3 gives index 2, the third ratio.
        const double gearIndex = roundHalfEven(std::fabs(leadingNumber(txtUsedGear->text()) - 1));
        // Must stand before the index is used: gear 6 gives 5, beyond the last index 4. The
        // negated form also catches a value that is not a number.
        if (!(gearIndex <= double(txtVaihde.size() - 1))) throw subscriptOutOfRange();
        const double ratio = leadingNumber(txtVaihde[size_t(gearIndex)]->text());
        const double finalDrive = leadingNumber(txtPera->text());
        const double tyre = leadingNumber(txtrengas->text());
        // The factors of ten cancel, leaving engine speed times 6 over the total ratio. At 3000
        // rpm in gear 3 with the design texts this is 18000 / (1.542 * 3.4), about 3433.
        const double gearing =
            checkedDivide(rpm / 10 * 6 * 10, finiteOrOverflow(finiteOrOverflow(ratio * finalDrive)));
        stage = 12;
        // With the tyre's diameter in centimetres the result is in km/h: 56.6 * 3433 * 3.1415 /
        // 10000 is about 61.04.
        const double speed = finiteOrOverflow(tyre * gearing * 3.1415 / 10000);
        stage = 13;
        // Cut down to one decimal, not rounded. The branches below read the speed back from this
        // box, so it must be written first.
        txtSpeed->setText(numberText(std::floor(speed * 10) / 10));
        stage = 1;

        const double startAt = parseLocaleNumber(txtStartRPM->text());
        // Needing armed as well keeps a run from starting again at each tick above the start
        // speed. Only one branch runs per tick: a jump from 2400 to 6600 with limits 2500 and 6500
        // starts the run now and ends it at a later tick.
        if (startAt <= rpm && armed) {
            startCount = monotonicMs();
            running = true;
            imgLed[0]->setPicture(ledGreen);
            armed = false;
            startRpm = toSingle(rpm);
            startSpeed = parseLocaleSingle(txtSpeed->text());
            addEntry(QStringLiteral("Timer Started: ") + numberText(rpm) + QStringLiteral("rpm  ") +
                     txtSpeed->text() + QStringLiteral(" Km/h"));
            stage = 2;
        } else if (parseLocaleNumber(txtStopRPM->text()) <= rpm && running) {
            stopCount = monotonicMs();
            // Cleared before anything is logged, because SaveAcc may open a message box during
            // which ticks go on; they must not end the same run twice.
            running = false;
            stopSpeed = parseLocaleSingle(txtSpeed->text());
            stopRpm = toSingle(rpm);
            const float seconds = float(double(elapsedMs(stopCount)) / 1000);
            List1->addItem(QStringLiteral("Speed: ") + numberText(startSpeed) + QStringLiteral(" - ") +
                           numberText(stopSpeed) + QStringLiteral(" km/h (") + txtUsedGear->text() +
                           QStringLiteral(") Rpm: ") + numberText(startRpm) + QStringLiteral(" - ") +
                           numberText(stopRpm) + QStringLiteral(" Time: ") + numberText(seconds) +
                           QStringLiteral(" s"));
            stage = 5;
            // SaveAcc takes its text from the last list item, so the result has to be in the list
            // by now.
            SaveAcc();
            List1->setCurrentRow(List1->count() - 1);
            stage = 3;
            imgLed[0]->setPicture(ledRed);
        } else if (startAt > rpm && !armed) {
            // Falling below the start speed allows the next start. If this happens during a run,
            // the next crossing sets startCount anew and the measurement begins again.
            armed = true;
            imgLed[0]->setPicture(ledGrey);
        }

        if (running) {
            stage = 4;
            nowCount = monotonicMs();
            lbltimer->setText(numberText(elapsedMs(nowCount)) + QStringLiteral(" ms"));
        }
        // A tick that gets through ends the silence, so a fault that comes back later is reported
        // again.
        tickErrorShown_ = false;
    } catch (const std::exception& e) {
        // A lasting fault fails every 50 ms: one box until something changes. The mark is set
        // before the box opens, as the timer goes on ticking while it is open.
        if (tickErrorShown_) return;
        tickErrorShown_ = true;
        Prompts::message(QStringLiteral("timer ") + errorDescription(e) + QString::number(stage));
    }
}

void frmPowerCalc::SaveAcc() {
    // The extension is added to the full name: a car file "a.par" gets the log "a.par.txt".
    const QString path = carFilePath() + QStringLiteral(".txt");
    const QString entry = List1->count() > 0 ? List1->item(List1->count() - 1)->text() : QString();
    const TextWriteResult written = appendAnsiText(
        path, generalDateText(currentDateTime()) + QStringLiteral("    ") + entry + QStringLiteral("\r\n"));
    if (!written.ok) Prompts::message(QStringLiteral("SaveAcc ") + written.error);
}
