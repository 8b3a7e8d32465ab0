// The Misc frame of the older large map window: the older generation's misc block (RPM limit
// and shift, injection and ignition offsets, sixteen enable switches, the injector's longest
// opening) shown from miscBytes, packed back from the frame, and sent as one single-byte
// message.
#include "largemisc.h"

#include "basic/datetext.h"
#include "basic/numbers.h"
#include "data/globals.h"
#include "frmMaps_Large.h"
#include "link/host.h"
#include "link/sequence.h"
#include "platform/clock.h"
#include "platform/controls.h"
#include "platform/locale.h"
#include "platform/pacer.h"
#include "platform/prompts.h"
#include "platform/serialport.h"

#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <optional>

using namespace controls;

namespace {

constexpr uint8_t miscCommand = 'M';
constexpr uint8_t miscTrailer = 'd';
constexpr int rpmBoxCeiling = 10000;
constexpr int byteBoxCeiling = 255;
const char* const miscLabels[] = {"RPM Limit", "RPM Shift", "Inj offset", "Ign offset"};

// The raw ignition byte for an offset in degrees.
double ignRaw(double degrees) {
    return degrees * 10 + 128;
}

// A whole number for a field of the block; a value that does not fit raises an overflow error
// that names the field.
template <class Convert> auto fieldValue(int box, double value, Convert convert) {
    try {
        return convert(value);
    } catch (const ProgramError& e) {
        throw ProgramError(e.number(), e.description(), QString::fromLatin1(miscLabels[box]));
    }
}

// The four boxes' keys and focus, handed to the window's handlers.
class MiscBoxEvents : public QObject {
  public:
    explicit MiscBoxEvents(frmMaps_Large* window) : QObject(window), window_(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QLineEdit*>(watched);
        if (!box) return false;
        const int index = box->property("index").toInt();
        switch (event->type()) {
        case QEvent::KeyPress: {
            const QString typed = static_cast<QKeyEvent*>(event)->text();
            // Only typed characters are filtered: Tab, Enter and the other control keys keep their
            // own meaning, so that Tab moves the focus on.
            if (typed.size() != 1 || typed[0].category() == QChar::Other_Control) return false;
            const QChar kept = miscKeyFilter(typed[0]);
            if (kept == typed[0]) return false;
            if (!kept.isNull()) box->insert(QString(kept));
            return true;
        }
        case QEvent::KeyRelease:
            window_->txtMisc_KeyUp(index);
            return false;
        case QEvent::FocusOut:
            window_->txtMisc_LostFocus(index);
            return false;
        default:
            return false;
        }
    }

  private:
    frmMaps_Large* window_;
};

} // namespace

QChar miscKeyFilter(QChar typed) {
    const char16_t c = typed.unicode();
    if ((c >= '0' && c <= '9') || c == '.' || c == '-' || c == 8 || c == 127) return typed;
    if (c == ',') return QChar('.');
    return QChar();
}

double clampIgnOffset(double degrees) {
    return std::clamp(degrees, -12.8, 12.7);
}

QString miscNumberText(double value) {
    return numberText(value).replace(systemDecimalPoint(), QChar('.'));
}

// Controls and handlers of the Misc frame and of the settings-file buttons.
void frmMaps_Large::setUpMisc() {
    frameINJMaxOpen =
        named(new QGroupBox(QStringLiteral("Suutin max aukiolo"), frameMisc), "frameINJMaxOpen");
    frameINJMaxOpen->hide();
    const char* openings[] = {"4.4ms", "2.2ms"};
    for (int i = 0; i < 2; ++i) {
        auto* option =
            element(new QRadioButton(QString::fromLatin1(openings[i]), frameINJMaxOpen), "optINJMaxOpen", i);
        // Both can be cleared: a block byte other than 5 and 6 selects neither.
        option->setAutoExclusive(false);
        optINJMaxOpen.push_back(option);
    }
    // The raw byte of 0 degrees, so that a block built before any fill sends no offset.
    txtMisc[3]->setToolTip(QStringLiteral("128"));
    auto* events = new MiscBoxEvents(this);
    for (QLineEdit* box : txtMisc)
        box->installEventFilter(events);
    connect(btnSaveMisc, &QPushButton::clicked, this, [this] { btnSaveMisc_Click(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSave_Click(); });
    connect(btnLoad, &QPushButton::clicked, this, [this] { btnLoad_Click(); });
}

void frmMaps_Large::fillMisc() {
    auto word = [](int low) { return uint16_t(miscBytes[size_t(low)] | miscBytes[size_t(low) + 1] << 8); };
    txtMisc[0]->setText(miscNumberText(int16_t(word(1))));
    txtMisc[1]->setText(miscNumberText(int16_t(word(3))));
    txtMisc[2]->setText(miscNumberText(miscBytes[7]));
    txtMisc[3]->setToolTip(miscNumberText(miscBytes[8]));
    txtMisc[3]->setText(miscNumberText((leadingNumber(txtMisc[3]->toolTip()) - 128) / 10));
    // Bits 14 and 15 are set when their switch is off.
    const uint16_t enables = word(5);
    for (int i = 0; i < 16; ++i)
        CheckMisc[size_t(i)]->setChecked(((enables >> i) & 1) != (i >= 14));
    optINJMaxOpen[0]->setChecked(miscBytes[9] == 6);
    optINJMaxOpen[1]->setChecked(miscBytes[9] == 5);
}

void frmMaps_Large::showMisc() {
    fillMisc();
    setWindowTitle(QStringLiteral("Misc data received.. ") + systemTimeText(currentDateTime().time()));
}

bool frmMaps_Large::LoadMisc(bool FromFile) {
    std::optional<PollPause> pause;
    if (!FromFile) {
        setWindowTitle(QStringLiteral("Getting data from Zorvalite!"));
        pause.emplace();
    }
    fillMisc();
    setWindowTitle(QStringLiteral("Misc datan haku onnistui"));
    timeOutCount = 0;
    TimeOutTimer->stop();
    sleepMs(100);
    return true;
}

std::array<uint8_t, 9> frmMaps_Large::miscBlock() const {
    uint16_t enables = 0;
    for (int i = 0; i < 16; ++i)
        if (CheckMisc[size_t(i)]->isChecked() != (i >= 14)) enables |= uint16_t(1u << i);
    auto box = [this](int i) { return leadingNumber(txtMisc[size_t(i)]->text()); };
    const uint16_t limit = lowWord(fieldValue(0, box(0), toInt16));
    const uint16_t shift = lowWord(fieldValue(1, box(1), toInt16));
    const uint8_t injOffset = fieldValue(2, box(2), toByte);
    const uint8_t ignOffset = fieldValue(3, leadingNumber(txtMisc[3]->toolTip()), toByte);
    return {uint8_t(limit),      uint8_t(limit >> 8), uint8_t(shift),
            uint8_t(shift >> 8), uint8_t(enables),    uint8_t(enables >> 8),
            injOffset,           ignOffset,           uint8_t(optINJMaxOpen[0]->isChecked() ? 6 : 5)};
}

void frmMaps_Large::btnSaveMisc_Click() {
    sendMisc();
}

// "M", the block, its complement 0xB2 and "d", one byte per write. Everything that can refuse
// the send does so before the first byte: a half-sent block would leave the ECU with part of
// the old and part of the new one.
void frmMaps_Large::sendMisc() {
    if (newCommunication == 1) {
        Prompts::message(QStringLiteral("Misc not sent: the ECU uses the framed protocol"));
        return;
    }
    const SequenceRun run(SequenceRun::Kind::writes);
    if (!run) {
        setWindowTitle(sequenceBusyText);
        return;
    }
    if (!hostPortOpen()) {
        setWindowTitle(notConnectedText);
        return;
    }
    std::array<uint8_t, 9> block{};
    try {
        block = miscBlock();
    } catch (const ProgramError& e) {
        Prompts::message(QStringLiteral("Misc not sent: \"") + e.source() +
                         QStringLiteral("\" does not fit its field"));
        return;
    }
    const PollPause pause;
    sleepMs(100);
    SerialPort* port = hostPort();
    port->writeByte(miscCommand);
    for (uint8_t b : block)
        port->writeByte(b);
    port->writeByte(uint8_t(~miscCommand));
    port->writeByte(miscTrailer);
    sleepMs(100);
}

void frmMaps_Large::txtMisc_KeyUp(int index) {
    if (index != 3) return;
    QLineEdit* box = txtMisc[3];
    const double degrees = leadingNumber(box->text());
    const double kept = clampIgnOffset(degrees);
    if (kept != degrees) box->setText(miscNumberText(kept));
    box->setToolTip(miscNumberText(ignRaw(kept)));
}

void frmMaps_Large::txtMisc_LostFocus(int index) {
    if (index == 3) {
        txtMisc_KeyUp(3);
        return;
    }
    QLineEdit* box = txtMisc[size_t(index)];
    const int ceiling = index < 2 ? rpmBoxCeiling : byteBoxCeiling;
    if (leadingNumber(box->text()) > ceiling) box->setText(miscNumberText(ceiling));
}
