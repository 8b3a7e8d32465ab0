/*
 * Runs a settings page with a channel definition editor, a list of described EEPROM offsets, raw
 * EEPROM access and Bluetooth module requests. The editor shows a record of the shared
 * parameterTable and saves it back through saveChannelDefinition, which keeps table and file in
 * step. A click in the list only fills the address box, from which the raw buttons build a
 * sequence of one step. Bluetooth requests are sent directly as packets while a timer holds their
 * buttons disabled. The constructor creates the controls before connecting and filling them,
 * because the handlers use them.
 */
#include "frmGUIParams.h"

#include "basic/numbers.h"
#include "data/globals.h"
#include "data/paramdefs.h"
#include "data/regstrings.h"
#include "link/binding.h"
#include "link/compacket.h"
#include "link/host.h"
#include "link/params.h"
#include "link/protocol.h"
#include "link/sequence.h"
#include "platform/controls.h"
#include "platform/pacer.h"
#include "platform/prompts.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <exception>
#include <iterator>
#include <utility>

namespace {

const char* const helpLines[] = {
    "Testaa ensin versio. Jos se ",    "onnistuu, voit asettaa modulille ",
    "uuden nimen ja pin koodin. Jos ", "version luku ei onnistu yritä ",
    "asettaa nopeus 115200.",          "ECU ver 4.048->",
};

// The list's rows come from eeImage offsets 1 .. 3000.
constexpr int firstListedOffset = 1;
// Inclusive, so eeImage must have at least 3001 elements.
constexpr int lastListedOffset = 3000;

QLineEdit* textBox(QWidget* parent, const char* name, double left, double top, double width) {
    auto* box = controls::named(new QLineEdit(parent), name);
    controls::place(box, left, top, width, 315);
    return box;
}

QLabel* caption(QWidget* parent, const char* name, const char* text, double left, double top, double width) {
    // The texts include Finnish letters in UTF-8, as in "Älä käytä!", and a Latin-1 conversion
    // would garble them.
    QLabel* l = controls::label(parent, name, QString::fromUtf8(text));
    controls::place(l, left, top, width, 255);
    return l;
}

QPushButton* button(QWidget* parent, const char* name, const char* text, double left, double top,
                    double width) {
    QPushButton* b = controls::button(parent, name, QString::fromUtf8(text));
    controls::place(b, left, top, width, 375);
    return b;
}

} // namespace

QString notANumberText(const QString& field, const QString& text) {
    // Passing both texts to one arg call replaces the marks in a single pass, so a "%1" or "%2"
    // typed by the user is shown as typed.
    return QStringLiteral("%1 \"%2\" is not a number: nothing was saved.").arg(field, text);
}

std::vector<uint8_t> bluetoothData(uint8_t subCode, const QString& text) {
    std::vector<uint8_t> data{subCode};
    // The text is cut to bluetoothNameLength and each character sends only the low byte of its
    // UTF-16 unit: "A" goes as 0x41, while a character above U+00FF loses its high byte. An empty
    // text leaves just the sub code.
    for (QChar c : text.left(bluetoothNameLength))
        data.push_back(static_cast<uint8_t>(c.unicode() & 0xFF));
    return data;
}

// Accepts exactly four ASCII digits. The PIN stays text throughout, so "0042" keeps its leading
// zeros. The explicit comparison also turns away digits of other scripts, which QChar::isDigit
// would let through.
bool isBluetoothPin(const QString& pin) {
    if (pin.size() != 4) return false;
    for (QChar c : pin)
        if (c < '0' || c > '9') return false;
    return true;
}

std::optional<int16_t> rawOffsetOf(const QString& text) {
    try {
        const double offset = roundHalfEven(leadingNumber(text));
        // Checked on the rounded value and before the cast, since converting a double outside the
        // int16_t range is undefined behaviour.
        if (offset < -32768 || offset > 32767) return std::nullopt;
        return static_cast<int16_t>(offset);
    } catch (const std::exception&) {
        return std::nullopt; // beyond any number
    }
}

frmGUIParams::frmGUIParams(QWidget* parent) : QWidget(parent) {
    using namespace controls;
    setObjectName(QStringLiteral("frmGUIParams"));
    resize(twipsToPixels(11325), twipsToPixels(6090));

    // The channel editor, top left.
    FrameParam = named(new QGroupBox(this), "FrameParam");
    place(FrameParam, 120, 0, 6135, 2295);
    Combo1 = list(FrameParam, "Combo1");
    place(Combo1, 120, 240, 2895, 315);
    Combo1->setEditText(QStringLiteral("Params"));
    caption(FrameParam, "Label1", "Nimi", 120, 660, 1000);
    txtParName = textBox(FrameParam, "txtParName", 1200, 600, 2895);
    caption(FrameParam, "Label2", "Selite", 120, 1020, 1000);
    txtParDesc = textBox(FrameParam, "txtParDesc", 1200, 960, 4815);
    // The live value is (raw value + offset) * scale.
    QLabel* math = caption(FrameParam, "Label3", "Math:(val +", 120, 1380, 4815);
    // The caption helper makes labels 255 twips high, which would clip the 315 high boxes placed
    // inside this one.
    math->resize(math->width(), twipsToPixels(375));
    // The offset and scale boxes are children of the label, so their positions count from its
    // corner and the whole formula moves with it.
    txtParOffset = textBox(math, "txtParOffset", 1080, 0, 1095);
    caption(math, "Label4", ") *", 2220, 60, 360);
    txtParScale = textBox(math, "txtParScale", 2640, 0, 1095);
    caption(FrameParam, "Label5", "Warning", 120, 1860, 1000);
    txtParWarning = textBox(FrameParam, "txtParWarning", 1200, 1800, 1095);
    btnSaveParam = button(FrameParam, "btnSaveParam", "Save Param", 4560, 1800, 1455);

    // The list of bound offsets.
    ListView1 = named(new QTreeWidget(this), "ListView1");
    place(ListView1, 120, 2400, 6135, 1935);
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);

    // Raw EEPROM access at the foot.
    FrameEE = named(new QGroupBox(this), "FrameEE");
    place(FrameEE, 120, 4440, 6135, 1575);
    lblOs = caption(FrameEE, "lblOs", "Osote", 120, 240, 1095);
    TextOs = textBox(FrameEE, "TextOs", 120, 480, 1095);
    lblArvo = caption(FrameEE, "lblArvo", "arvo", 1320, 240, 1095);
    TextArvo = textBox(FrameEE, "TextArvo", 1320, 480, 1095);
    Command2 = button(FrameEE, "Command2", "EE Read", 2520, 240, 1575);
    Command1 = button(FrameEE, "Command1", "EE Write", 2520, 660, 1575);
    lblDoNotUse = caption(FrameEE, "lblDoNotUse", "Älä käytä!", 2520, 1080, 1575);
    btnEEread16bit = button(FrameEE, "btnEEread16bit", "EE Read 16bit", 4200, 240, 1815);
    btnWriteEE16bit = button(FrameEE, "btnWriteEE16bit", "EE Write 16bit", 4200, 660, 1815);

    // Bluetooth on the right.
    FrameBluetooth = named(new QGroupBox(QStringLiteral("Bluetooth HC-06"), this), "FrameBluetooth");
    place(FrameBluetooth, 6480, 0, 4695, 4335);
    btnTest115200 = button(FrameBluetooth, "btnTest115200", "Test Version", 120, 300, 2055);
    btnTest115200->setToolTip(QStringLiteral("Testaa versio"));
    txtName = textBox(FrameBluetooth, "txtName", 120, 780, 2055);
    txtName->setText(QStringLiteral("Spgwud_534"));
    btnSetName = button(FrameBluetooth, "btnSetName", "SetName", 2280, 750, 1455);
    btnSetName->setToolTip(QStringLiteral("Aseta bluetooth modulin nimi"));
    txtPin = textBox(FrameBluetooth, "txtPin", 120, 1260, 2055);
    txtPin->setMaxLength(4);
    const QString storedPin = getRegString(regSettingsKey(), bluetoothPinValueName).toText();
    // The box starts with the PIN that bluetoothRequest last stored, or with the default when the
    // stored text is missing or empty.
    txtPin->setText(storedPin.isEmpty() ? defaultBluetoothPin : storedPin);
    btnSetPin = button(FrameBluetooth, "btnSetPin", "SetPin", 2280, 1230, 1455);
    btnSetPin->setToolTip(QStringLiteral("Aseta Bluetooth pin koodi"));
    btnSetBaud = button(FrameBluetooth, "btnSetBaud", "SET Baud 115200", 120, 1740, 2055);
    Text1 = named(new QPlainTextEdit(FrameBluetooth), "Text1");
    place(Text1, 120, 2280, 4455, 1935);
    Text1->setFrameShape(QFrame::NoFrame);
    Text1->setEnabled(false);
    QStringList help;
    for (const char* line : helpLines)
        help << QString::fromUtf8(line);
    Text1->setPlainText(help.join('\n'));
    TimerBT = timer(this, "TimerBT", bluetoothLockMs);

    Command3 = button(this, "Command3", "Save program settings", 6480, 4440, 2415);

    trackUserEdits(TextArvo);
    // The four buttons share one handler and differ only in the sub code. The handler takes the
    // name or PIN from its box at the moment of the click.
    connect(btnTest115200, &QPushButton::clicked, this, [this] { bluetoothRequest(btTestVersion); });
    connect(btnSetName, &QPushButton::clicked, this, [this] { bluetoothRequest(btSetName); });
    connect(btnSetPin, &QPushButton::clicked, this, [this] { bluetoothRequest(btSetPin); });
    connect(btnSetBaud, &QPushButton::clicked, this, [this] { bluetoothRequest(btSetBaud); });
    connect(TimerBT, &QTimer::timeout, this, &frmGUIParams::TimerBT_Timer);
    // The four raw buttons share the address and value boxes and differ only in transfer width and
    // direction.
    connect(Command2, &QPushButton::clicked, this, [this] { rawRequest(parByte, false); });
    connect(Command1, &QPushButton::clicked, this, [this] { rawRequest(parByte, true); });
    connect(btnEEread16bit, &QPushButton::clicked, this, [this] { rawRequest(parWord, false); });
    connect(btnWriteEE16bit, &QPushButton::clicked, this, [this] { rawRequest(parWord, true); });
    // A click anywhere in the list, also below its last row.
    ListView1->viewport()->installEventFilter(this);
    connect(Combo1, &QComboBox::activated, this, [this](int) { Combo1_Click(); });
    connect(btnSaveParam, &QPushButton::clicked, this, &frmGUIParams::btnSaveParam_Click);

    // The load: the list and the channel entries, showing record 0.
    fillList();
    // Items are added in table order, so an item's index is its record number. chosenRecord relies
    // on this, and sorting the selector would break it.
    for (const parameterRecord& record : parameterTable)
        Combo1->addItem(record.name);
    Combo1->setCurrentIndex(0);
    // QComboBox emits activated only for a choice made by the user, so setting the index in code
    // leaves the editor boxes unfilled without this call.
    Combo1_Click();
}

bool frmGUIParams::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ListView1->viewport() && event->type() == QEvent::MouseButtonRelease)
        QTimer::singleShot(0, this, &frmGUIParams::ListView1_Click); // after the view has selected
    // The event is passed on rather than consumed, so the view still handles the release itself.
    return QWidget::eventFilter(watched, event);
}

void frmGUIParams::fillList() {
    ListView1->setColumnCount(2);
    ListView1->setHeaderLabels({QStringLiteral("Parameter name"), QStringLiteral("address")});
    ListView1->headerItem()->setData(0, Qt::UserRole, QStringLiteral("ParName"));
    ListView1->headerItem()->setData(1, Qt::UserRole, QStringLiteral("Address"));
    ListView1->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    ListView1->setColumnWidth(0, twipsToPixels(2500));
    ListView1->setColumnWidth(1, twipsToPixels(1000));
    // Filled once: it shows what eeImage held when the page was created.
    for (int offset = firstListedOffset; offset <= lastListedOffset; ++offset) {
        const QString& descriptor = eeImage[size_t(offset)].descriptor;
        // Offsets without a descriptor get no row. A row's position therefore says nothing about
        // its offset, and ListView1_Click reads the address column instead.
        if (descriptor.isEmpty()) continue;
        // The address is decimal, padded to four digits: offset 42 shows as "0042".
        auto* row = new QTreeWidgetItem(
            ListView1, {descriptor, QStringLiteral("%1").arg(offset, 4, 10, QLatin1Char('0'))});
        row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    }
}

// The lock covers all four request buttons, not only the one clicked. bluetoothRequest sets it and
// TimerBT_Timer clears it when the time is up.
void frmGUIParams::lockBluetooth(bool locked) {
    for (QPushButton* b : {btnSetBaud, btnSetName, btnSetPin, btnTest115200})
        b->setEnabled(!locked);
}

void frmGUIParams::bluetoothRequest(uint8_t subCode) {
    if (!hostPortOpen()) {
        setHostCaption(notConnectedText);
        return;
    }
    // The version test and the baud request consist of the sub code alone; the name and PIN
    // requests replace this with sub code and text.
    std::vector<uint8_t> data{subCode};
    QString pin;
    if (subCode == btSetName) {
        data = bluetoothData(subCode, txtName->text());
    } else if (subCode == btSetPin) {
        pin = txtPin->text();
        // A refused PIN returns before the buttons are locked, so the user can correct it and
        // click again at once.
        if (!isBluetoothPin(pin)) {
            Prompts::message(bluetoothPinRefusedText, MsgButtons::OK, MsgIcon::Exclamation);
            return;
        }
        data = bluetoothData(subCode, pin);
    }
    doEvents();
    lockBluetooth(true);
    TimerBT->start();
    sendComPacket(reqBluetooth, data);
    // pin is filled only by a PIN request, so other requests leave the stored PIN alone. It is
    // stored after the send, so an exception thrown there keeps the earlier one.
    if (!pin.isEmpty()) saveRegString(regSettingsKey(), bluetoothPinValueName, pin);
}

void frmGUIParams::TimerBT_Timer() {
    lockBluetooth(false);
    // A QTimer repeats unless told otherwise; stopping it here gives one timeout per request.
    TimerBT->stop();
}

void frmGUIParams::rawRequest(int16_t type, bool write) {
    // The address is judged before any sequence is built. An address that cannot be used ends in a
    // message and leaves the value box as it was.
    const std::optional<int16_t> offset = rawOffsetOf(TextOs->text());
    if (!offset) {
        Prompts::message(rawOffsetRefusedText, MsgButtons::OK, MsgIcon::Exclamation);
        return;
    }
    // Run as a sequence, as every page's requests are: one transfer at a time, nothing with the
    // port closed, a value that does not fit refused whole.
    const BoundParameter parameter{*offset, type, type, TextArvo};
    // The step's 0 is an index into the one-element parameter span below, not an EEPROM address.
    const PageStep steps[] = {write ? writeStep(0) : readStep(0)};
    Sequence s;
    s.append(std::span<const BoundParameter>(&parameter, 1), steps);
    runSequence(s);
}

void frmGUIParams::ListView1_Click() {
    const QTreeWidgetItem* row = ListView1->currentItem();
    // In Qt an item can be current without being selected, so both are tested. Otherwise a click
    // that selects nothing could take the address of an earlier row.
    if (!row || !row->isSelected()) {
        Prompts::message(noListRowText, MsgButtons::OK, MsgIcon::Exclamation);
        return;
    }
    // Going through a number drops the padding: "0042" becomes "42". Only the address is filled
    // in; the EEPROM is not read until a read button is clicked.
    TextOs->setText(QString::number(row->text(1).toInt()));
    TextArvo->setFocus();
}

std::optional<int> chosenRecord(const QComboBox* selector) {
    const int k = selector->currentIndex();
    // In an editable selector the index can stay on the old item while other text is typed.
    // Comparing the texts makes such input count as no choice, so a save cannot land on the record
    // chosen before. The index decides which record is meant, so two records may share a name.
    if (k < 0 || k >= parameterCount || selector->currentText() != selector->itemText(k)) return std::nullopt;
    return k;
}

void frmGUIParams::Combo1_Click() {
    const std::optional<int> k = chosenRecord(Combo1);
    // Without a valid choice the boxes keep what they show.
    if (!k) return;
    const parameterRecord& record = parameterTable[size_t(*k)];
    txtParName->setText(record.name);
    txtParDesc->setText(record.description);
    txtParOffset->setText(numberText(record.offset));
    txtParScale->setText(numberText(record.scale));
    txtParWarning->setText(numberText(record.warning));
}

// Takes the selector, the boxes and the number reader from its caller, so it depends on no
// particular page and the caller decides which number format is accepted. It returns the record's
// index once the definition is saved. Each refusal shows its own message before returning nullopt,
// so the caller needs none.
std::optional<int> saveChannelDefinition(const QComboBox* selector, const ChannelEditorBoxes& boxes,
                                         bool (*readNumber)(const QString& text, double& number)) {
    const std::optional<int> index = chosenRecord(selector);
    if (!index) {
        Prompts::message(noRecordChosenText, MsgButtons::OK, MsgIcon::Exclamation);
        return std::nullopt;
    }
    // Every field is checked before the record changes: a refused save changes nothing.
    const std::pair<const char*, QLineEdit*> fields[] = {
        {"Offset", boxes.offset}, {"Scale", boxes.scale}, {"Warning", boxes.warning}};
    // numbers follows the order of fields: 0 is the offset, 1 the scale and 2 the warning. The
    // code below uses these fixed positions, so reordering fields means changing them too.
    double numbers[std::size(fields)] = {};
    for (size_t i = 0; i < std::size(fields); ++i) {
        // The first field that fails ends the check, so the user sees one message at a time,
        // quoting the text as typed.
        if (!readNumber(fields[i].second->text(), numbers[i])) {
            Prompts::message(notANumberText(QString::fromLatin1(fields[i].first), fields[i].second->text()),
                             MsgButtons::OK, MsgIcon::Exclamation);
            return std::nullopt;
        }
    }
    // A scale of 0 would show every live value of the channel as 0.
    if (numbers[1] == 0) {
        Prompts::message(zeroScaleRefusedText, MsgButtons::OK, MsgIcon::Exclamation);
        return std::nullopt;
    }
    parameterRecord& record = parameterTable[size_t(*index)];
    // saveParamDef is given only the index, so the new values have to be in the table before it
    // runs. This copy is what allows the whole record, name and description included, to be put
    // back if it reports a failure.
    const parameterRecord before = record;
    record.name = boxes.name->text();
    record.description = boxes.description->text();
    record.offset = numbers[0];
    record.scale = numbers[1];
    record.warning = numbers[2];
    // A definition the file did not take is not shown as saved: the channel keeps what the file
    // holds, everywhere it is shown, and the user is told why (from the user's own click).
    if (const QString failed = saveParamDef(static_cast<int16_t>(*index)); !failed.isEmpty()) {
        record = before;
        Prompts::message(failed, MsgButtons::OK, MsgIcon::Exclamation);
        return std::nullopt;
    }
    return index;
}

void frmGUIParams::btnSaveParam_Click() {
    // The numbers are read back as Combo1_Click shows them: in the system's format.
    const auto asShown = [](const QString& text, double& number) {
        return definitionNumber(toDotDecimal(text), number);
    };
    // The boxes are matched by position and are all line edits, so two swapped entries would still
    // compile and save values into the wrong fields.
    const std::optional<int> k = saveChannelDefinition(
        Combo1, {txtParName, txtParDesc, txtParOffset, txtParScale, txtParWarning}, asShown);
    // The list names the record by its new name from now on, as the program's next start will.
    if (k) Combo1->setItemText(*k, parameterTable[size_t(*k)].name);
}
