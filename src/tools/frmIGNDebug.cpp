/*
 * Lets the user send four kinds of request to the ECU by hand: a timed debug request, a test fire,
 * a single map-block read and a fast "S" poll. The button handlers turn the text of the boxes into
 * checked numbers, then either send at once or start a timer whose handler does the repeated
 * sending. Framed requests go through sendComPacket, older ones byte by byte through
 * writeOlderBytes. No handler waits for an answer; setDebugLabel is the way in for values that
 * arrive later. TimerIGN running is also the record that the main window's live poll is held off,
 * so the two must change together.
 */
#include "frmIGNDebug.h"

#include "basic/numbers.h"
#include "data/globals.h"
#include "link/compacket.h"
#include "link/host.h"
#include "link/protocol.h"
#include "platform/controls.h"
#include "platform/errors.h"
#include "platform/prompts.h"
#include "platform/serialport.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <span>

namespace {
constexpr int debugLabelCount = 16;
constexpr int leftColumnLabels = 10; // 0..9 on the left, 10..15 on the right
// Keeps the count within the two payload bytes, which hold at most 65535: 65000 goes out as high
// 253, low 232.
constexpr double maxTestFireCount = 65000;

// The labels of the "S" poll's frame: caption label, then its value labels.
struct DebugRow {
    const char* label;
    QString caption;
    // One label is made per name; buildControls later picks them by their running number over all
    // rows.
    std::vector<const char*> values;
};

// The order of items matters for the test fire: the position of the chosen item, not its text,
// goes into the payload.
QComboBox* choiceList(QWidget* parent, const char* name, const QStringList& items) {
    auto* combo = controls::named(new QComboBox(parent), name);
    combo->addItems(items);
    return combo;
}

QLineEdit* textBox(QWidget* parent, const char* name, const QString& text) {
    return controls::named(new QLineEdit(text, parent), name);
}

// The number a box's text begins with. One beyond the double range counts as infinitely large,
// with its sign, so that the range checks of the handlers say what is wrong with it.
double leadingOf(const QLineEdit* box) {
    try {
        return leadingNumber(box->text());
    } catch (const std::exception&) {
        // The number itself is lost when the conversion raises, so the sign is taken from the
        // text. Infinity then fails an upper range check, or is cut by a limit, like any other
        // number that is too large.
        const double huge = std::numeric_limits<double>::infinity();
        return box->text().trimmed().startsWith(u'-') ? -huge : huge;
    }
}

// A whole number 0..255 from a box's leading number; nothing when it does not fit a byte.
std::optional<uint8_t> byteOf(const QLineEdit* box) {
    const double value = roundHalfEven(leadingOf(box));
    // Rounding comes before the check, so 255.4 is taken as 255 while 255.5 rounds to 256 and is
    // refused. The condition is written as a negated range so that a value that is not a number is
    // refused too, before the cast.
    if (!(value >= 0 && value <= 255)) return std::nullopt;
    return static_cast<uint8_t>(value);
}

// Does nothing when there is no link host, so the window can be used and closed without one.
void setLivePoll(bool active) {
    if (LinkHost* host = linkHost()) host->setLivePollActive(active);
}

// Bytes of the older protocol, written to the main window's port one at a time while it is open.
void writeOlderBytes(std::span<const uint8_t> bytes) {
    for (uint8_t b : bytes) {
        // The port is looked up again for each byte, so a port that closes part way through ends
        // the sequence there instead of being written to.
        SerialPort* port = hostPort();
        if (!port || !port->portOpen()) return;
        port->writeByte(b);
    }
}
void writeOlderBytes(std::initializer_list<uint8_t> bytes) {
    writeOlderBytes(std::span<const uint8_t>(bytes.begin(), bytes.size()));
}

// Runs a click handler; what it raises (a number beyond range in a box) is shown, not thrown
// into the event loop.
template <class F> void reportingErrors(F&& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        Prompts::message(errorDescription(e));
    }
}
} // namespace

frmIGNDebug::frmIGNDebug() {
    setObjectName(QStringLiteral("frmIGNDebug"));
    setWindowTitle(QStringLiteral("Ignition Debug"));
    // Closed by the user, the window is destroyed and created again on next use.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint |
                   Qt::WindowTitleHint);
    controls::setSizeTwips(this, 6870, 5340);
    if (LinkHost* host = linkHost())
        if (QWidget* main = host->hostWindow()) setWindowIcon(main->windowIcon());
    buildControls();
}

// Runs on each way the window can go, since closing it deletes it; without this the live poll
// would stay off after the window is gone.
frmIGNDebug::~frmIGNDebug() {
    // Closing the window in the middle of the "S" poll gives the main window its live poll back,
    // as "stop" does.
    if (TimerIGN && TimerIGN->isActive()) {
        TimerIGN->stop();
        setLivePoll(true);
    }
}

void frmIGNDebug::buildControls() {
    using namespace controls;

    Frame1 = named(new QGroupBox(this), "Frame1");
    place(Frame1, 120, 120, 3240, 2400);
    Command1 = button(Frame1, "Command1", QStringLiteral("Start"));
    place(Command1, 120, 240, 1000, 375);
    Command2 = button(Frame1, "Command2", QStringLiteral("stop"));
    place(Command2, 1240, 240, 1000, 375);
    const std::vector<DebugRow> rows = {
        {"Label1", QStringLiteral("Errors"), {"lblIgnErr", "lblSparkErr"}},
        {"Label2", QStringLiteral("IgnDebug"), {"lblIgnDeb"}},
        {"Label3", QStringLiteral("SparkDebug"), {"lblSparkDeb"}},
        {"Label6", QStringLiteral("rpm_t"), {"lblRPMticks"}},
        {"Label7", QStringLiteral("ennakko_t"), {"lblEnnakkoTicks"}},
    };
    std::vector<QLabel*> values;
    // Each row lies 300 twips below the last, and a second value sits 840 twips right of the
    // first. "Errors" is the one row with two values, at 1500 and 2340.
    for (size_t r = 0; r < rows.size(); ++r) {
        const double top = 780 + double(r) * 300;
        place(label(Frame1, rows[r].label, rows[r].caption), 120, top, 1300, 255);
        for (size_t v = 0; v < rows[r].values.size(); ++v) {
            values.push_back(label(Frame1, rows[r].values[v], QStringLiteral("0")));
            place(values.back(), 1500 + double(v) * 840, top, 780, 255);
        }
    }
    // These positions follow the order of the names in rows: "Errors" fills 0 and 1, so "IgnDebug"
    // is 2. A name added or moved there shifts the assignments here.
    lblIgnErr = values[0];
    lblSparkErr = values[1];
    lblIgnDeb = values[2];
    lblSparkDeb = values[3];
    lblRPMticks = values[4];
    lblEnnakkoTicks = values[5];

    Frame2 = named(new QGroupBox(QStringLiteral("Fire sparks, (count*100 sparks)"), this), "Frame2");
    place(Frame2, 120, 2640, 3240, 2520);
    ComboDevice = choiceList(Frame2, "ComboDevice", {"none", "COIL", "INJECTOR"});
    place(ComboDevice, 120, 300, 1500, 315);
    Comboign = choiceList(Frame2, "Comboign", {"none", "1", "2", "3", "4", "5", "6", "7", "8"});
    place(Comboign, 1740, 300, 1300, 315);
    txtSparks = textBox(Frame2, "txtSparks", QStringLiteral("100"));
    place(txtSparks, 120, 780, 1000, 285);
    place(label(Frame2, "Label5", QStringLiteral("kertaa")), 1240, 780, 900, 255);
    TextTestSpeed = textBox(Frame2, "TextTestSpeed", QStringLiteral("1000"));
    place(TextTestSpeed, 120, 1200, 1000, 285);
    place(label(Frame2, "Label8", QStringLiteral("@ RPM")), 1240, 1200, 900, 255);
    btnCleanSparkPlugs = button(Frame2, "btnCleanSparkPlugs", QStringLiteral("TESTAA"));
    place(btnCleanSparkPlugs, 120, 1680, 1500, 375);

    Frame3 = named(new QGroupBox(QStringLiteral("debug data"), this), "Frame3");
    place(Frame3, 3480, 120, 3240, 4080);
    Command3 = button(Frame3, "Command3", QStringLiteral("Start"));
    place(Command3, 120, 240, 1000, 375);
    Textdeb = textBox(Frame3, "Textdeb", QStringLiteral("50"));
    place(Textdeb, 1240, 285, 800, 285);
    Label4.reserve(debugLabelCount);
    for (int i = 0; i < debugLabelCount; ++i) {
        auto* label = element(new QLabel(QStringLiteral("-"), Frame3), "Label4", i);
        // Labels 0 to 9 fill the left column and the rest start again at the top of the right one:
        // label 10 gets column 1, row 0 and so lies at 1680, 840.
        const int column = i < leftColumnLabels ? 0 : 1;
        const int row = i < leftColumnLabels ? i : i - leftColumnLabels;
        place(label, 120 + column * 1560, 840 + row * 300, 1400, 255);
        Label4.push_back(label);
    }

    Frame4 = named(new QGroupBox(QStringLiteral("Frame4"), this), "Frame4");
    place(Frame4, 3480, 4320, 3240, 900);
    TextMap = textBox(Frame4, "TextMap", QStringLiteral("2"));
    place(TextMap, 120, 360, 500, 285);
    TextX = textBox(Frame4, "TextX", QStringLiteral("0"));
    place(TextX, 700, 360, 500, 285);
    TextY = textBox(Frame4, "TextY", QStringLiteral("111"));
    place(TextY, 1280, 360, 500, 285);
    Command4 = button(Frame4, "Command4", QStringLiteral("Command4"));
    place(Command4, 1900, 320, 1200, 375);

    // The interval of 0 is a placeholder; Command3_Click sets the real one from Textdeb before it
    // starts the timer.
    TimeruartDebug = timer(this, "TimeruartDebug", 0);
    TimerIGN = timer(this, "TimerIGN", 10);

    connect(Command1, &QPushButton::clicked, this, &frmIGNDebug::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmIGNDebug::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &frmIGNDebug::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &frmIGNDebug::Command4_Click);
    connect(btnCleanSparkPlugs, &QPushButton::clicked, this, &frmIGNDebug::btnCleanSparkPlugs_Click);
    connect(TimeruartDebug, &QTimer::timeout, this, &frmIGNDebug::TimeruartDebug_Timer);
    connect(TimerIGN, &QTimer::timeout, this, &frmIGNDebug::TimerIGN_Timer);
}

void frmIGNDebug::setDebugLabel(int index, const QString& caption) {
    // The check must come before the cast, which would turn a negative index into a huge one. The
    // last valid index is one less than the number of labels, here 15.
    checkSubscript(index, static_cast<long long>(Label4.size()) - 1);
    Label4[static_cast<size_t>(index)]->setText(caption);
}

// ---- Debug poll ------------------------------------------------------------------------------

void frmIGNDebug::Command3_Click() {
    reportingErrors([this] {
        // One button does both jobs, with the timer's own state deciding which. Stopping comes
        // before Textdeb is read, so an unusable interval in the box cannot keep the poll from
        // being stopped.
        if (TimeruartDebug->isActive()) {
            TimeruartDebug->stop();
            Command3->setText(QStringLiteral("Start"));
            return;
        }
        // The box is read only at a start, so an edit during the poll takes effect after a stop
        // and a new start. A text of 0.5 rounds to 0 and is refused, leaving the button at
        // "Start".
        const double interval = roundHalfEven(leadingOf(Textdeb));
        if (!(interval >= 1 && interval <= 65535)) {
            Prompts::message(QStringLiteral("The debug interval must be 1 to 65535 ms"));
            return;
        }
        Command3->setText(QStringLiteral("Stop"));
        TimeruartDebug->setInterval(static_cast<int>(interval));
        TimeruartDebug->start();
    });
}

void frmIGNDebug::TimeruartDebug_Timer() {
    // A line lost between the check and the write: the next tick finds the port closed.
    skipOnError([] {
        if (!hostPortOpen()) return;
        // The protocol is chosen at every tick, so a change of newCommunication during the poll
        // takes effect with the next request.
        if (newCommunication == 1)
            sendComPacket(reqIgnDebug, {1});
        else
            writeOlderBytes(ignDebugOlderBytes);
    });
}

// ---- Test fire -------------------------------------------------------------------------------

std::optional<double> frmIGNDebug::testFireCount() {
    const double typed = leadingOf(txtSparks);
    const double count = std::min(roundHalfEven(typed), maxTestFireCount);
    // The user sees the count that will be used: 70000 becomes 65000 in the box. An infinitely
    // large negative entry has no such text and leaves the box as it was.
    if (std::isfinite(count)) txtSparks->setText(numberText(count));
    // The typed number is tested, not the rounded one, so -0.4 is refused although it rounds to
    // zero.
    if (typed < 0) {
        Prompts::message(QStringLiteral("The count cannot be negative"));
        return std::nullopt;
    }
    return count;
}

std::optional<std::vector<uint8_t>> frmIGNDebug::testFirePayload(double count) {
    // The speed is cut down to whole rpm first, so 0.9 becomes 0 and is refused before it can be
    // used as a divisor.
    const double rpm = std::floor(leadingOf(TextTestSpeed));
    if (!(rpm >= 1)) {
        Prompts::message(QStringLiteral("Test fire needs an engine speed of at least 1 rpm"));
        return std::nullopt;
    }
    // One crankshaft turn at that speed, in whole milliseconds (60000 at most). From 120000 rpm
    // on it rounds to 0 ms, which is no period.
    const double period = roundHalfEven(1000 / (rpm / 60));
    if (period < 1) {
        Prompts::message(QStringLiteral("Test fire needs an engine speed below 120000 rpm"));
        return std::nullopt;
    }
    // Split a whole number below 65536 into two bytes. At 100 rpm the period is 600 ms, which
    // gives high 2 and low 88.
    const auto high = [](double value) { return static_cast<uint8_t>(std::floor(value / 256)); };
    const auto low = [](double value) { return static_cast<uint8_t>(value - 256 * std::floor(value / 256)); };
    return std::vector<uint8_t>{static_cast<uint8_t>(ComboDevice->currentIndex()),
                                static_cast<uint8_t>(Comboign->currentIndex()),
                                high(count),
                                low(count),
                                high(period),
                                low(period)};
}

void frmIGNDebug::btnCleanSparkPlugs_Click() {
    reportingErrors([this] {
        const std::optional<double> count = testFireCount();
        if (!count) return;
        if (newCommunication != 1) {
            // The older ECU takes the count as one byte and no speed; a count that does not fit
            // is refused before a byte goes out.
            if (*count > 255) {
                Prompts::message(QStringLiteral("The older ECU takes a count of 0 to 255"));
                return;
            }
            // The last byte is the complement of the first. The device and output choices are not
            // part of this request.
            writeOlderBytes({0x21, 0x01, toByte(*count), 0xDE});
            return;
        }
        if (const auto payload = testFirePayload(*count)) sendComPacket(reqTestFire, *payload);
    });
}

// ---- Manual map-block request ------------------------------------------------------------------

void frmIGNDebug::Command4_Click() {
    reportingErrors([this] {
        // All three boxes are converted before the test, so nothing is sent unless each of them
        // fits a byte.
        const auto map = byteOf(TextMap), x = byteOf(TextX), y = byteOf(TextY);
        if (!map || !x || !y) {
            Prompts::message(QStringLiteral("The map request values must be 0 to 255"));
            return;
        }
        sendComPacket(reqMapRead, {*map, 2, *x, *y});
    });
}

// ---- "S" poll ----------------------------------------------------------------------------------

void frmIGNDebug::Command1_Click() {
    // From here until "stop" or the window's end the timer writes the poll bytes, and the live
    // poll is switched off to leave the port to them.
    TimerIGN->start();
    setLivePoll(false);
}

void frmIGNDebug::Command2_Click() {
    TimerIGN->stop();
    setLivePoll(true);
}

void frmIGNDebug::TimerIGN_Timer() {
    skipOnError([] { writeOlderBytes(ignPollBytes); });
}
