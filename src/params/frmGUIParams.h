#pragma once
// The program settings page ("Settings", tab 11). It is no parameter page: it is never part of
// read-all or write-all. Three tools: set-up of a Bluetooth serial module on the ECU's port
// (requests the ECU relays to the module), raw access to one EEPROM offset with a list of the
// offsets the program has bound to controls, and an editor of the live-value channel
// definitions saved in Settings_par.ini.
#include <QString>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QTreeWidget;

// Sub-codes of reqBluetooth: the first data byte.
enum bluetoothSubCode : uint8_t {
    btTestVersion = 0,
    btSetName = 1,
    btSetPin = 2,
    btSetBaud = 3,
};
// The most name characters one "SetName" sends.
inline constexpr int bluetoothNameLength = 16;
// The registry value (under regSettingsKey()) that keeps the PIN last sent, and the PIN shown
// while there is none.
inline const QString bluetoothPinValueName = QStringLiteral("BluetoothPin");
inline const QString defaultBluetoothPin = QStringLiteral("8739");
// How long the Bluetooth buttons stay locked after a request.
inline constexpr int bluetoothLockMs = 5000;

// What the page says when it refuses an input.
inline const QString bluetoothPinRefusedText = QStringLiteral("The PIN must be exactly four digits.");
inline const QString rawOffsetRefusedText =
    QStringLiteral("The address must be a whole number from -32768 to 32767.");
inline const QString noListRowText = QStringLiteral("Choose a row of the list first.");
inline const QString noRecordChosenText =
    QStringLiteral("Choose a channel from the list first: nothing was saved.");
inline const QString zeroScaleRefusedText = QStringLiteral("A scale of 0 is not saved.");
// "<field> "<text>" is not a number: nothing was saved."
QString notANumberText(const QString& field, const QString& text);

// The data bytes of reqBluetooth: the sub-code, then one byte per character of text (the low
// byte of its UTF-16 code unit), at most bluetoothNameLength of them.
std::vector<uint8_t> bluetoothData(uint8_t subCode, const QString& text = QString());
// True for a PIN the module takes: exactly four digits.
bool isBluetoothPin(const QString& pin);
// The EEPROM offset typed in text: its leading number ("." as decimal point, no number = 0)
// rounded halves to even; empty when that is outside -32768..32767.
std::optional<int16_t> rawOffsetOf(const QString& text);

// The live-value channel record a channel selector has chosen: its current entry, as long as
// the text in its edit field is that entry's. Any text typed over it chooses none, another
// entry's exact name too: the boxes beside it still show the record chosen before.
std::optional<int> chosenRecord(const QComboBox* selector);

// A channel editor's boxes (this page's and the older settings window's).
struct ChannelEditorBoxes {
    QLineEdit* name;
    QLineEdit* description;
    QLineEdit* offset;
    QLineEdit* scale;
    QLineEdit* warning;
};
// "Save Param" of a channel editor: the record its selector has chosen (chosenRecord) takes the
// boxes' name, description, offset, scale and warning limit, each number read by readNumber, and
// its section of the channel definitions file is written. No record chosen, a box that holds no
// number, or a scale of 0 is refused with a message, and nothing changes; a write that fails is
// said (the file and why) and the record goes back to what it was. The record saved, or nothing
// when refused or not written.
std::optional<int> saveChannelDefinition(const QComboBox* selector, const ChannelEditorBoxes& boxes,
                                         bool (*readNumber)(const QString& text, double& number));

class frmGUIParams : public QWidget {
    Q_OBJECT
  public:
    explicit frmGUIParams(QWidget* parent = nullptr);

    // ---- Bluetooth HC-06 ----
    QGroupBox* FrameBluetooth = nullptr;
    QPushButton* btnTest115200 = nullptr; // "Test Version"
    QLineEdit* txtName = nullptr;
    QPushButton* btnSetName = nullptr;
    QLineEdit* txtPin = nullptr; // starts from the registry value BluetoothPin
    QPushButton* btnSetPin = nullptr;
    QPushButton* btnSetBaud = nullptr; // "SET Baud 115200"
    QTimer* TimerBT = nullptr;         // ends the button lock
    QPlainTextEdit* Text1 = nullptr;   // help text

    // ---- Raw EEPROM access ----
    QGroupBox* FrameEE = nullptr;
    QLabel* lblOs = nullptr;
    QLineEdit* TextOs = nullptr; // offset
    QLabel* lblArvo = nullptr;
    QLineEdit* TextArvo = nullptr;   // value read or to be written, unscaled
    QPushButton* Command2 = nullptr; // "EE Read"
    QPushButton* Command1 = nullptr; // "EE Write"
    QLabel* lblDoNotUse = nullptr;
    QPushButton* btnEEread16bit = nullptr;
    QPushButton* btnWriteEE16bit = nullptr;
    // The offsets 1..3000 bound to a control when the page was created: descriptor, "%04d" offset.
    QTreeWidget* ListView1 = nullptr;

    // ---- Channel editor ----
    QGroupBox* FrameParam = nullptr;
    QComboBox* Combo1 = nullptr; // one entry per parameterTable record
    QLineEdit* txtParName = nullptr;
    QLineEdit* txtParDesc = nullptr;
    QLineEdit* txtParOffset = nullptr;
    QLineEdit* txtParScale = nullptr;
    QLineEdit* txtParWarning = nullptr;
    QPushButton* btnSaveParam = nullptr;
    QPushButton* Command3 = nullptr; // "Save program settings": no action

    // One of the four Bluetooth buttons: sends the request and locks the buttons for
    // bluetoothLockMs. With the port closed the caption says so, nothing is sent and nothing
    // locks; a PIN that is not four digits is refused with a message.
    void bluetoothRequest(uint8_t subCode);
    // The end of the lock: the four buttons back.
    void TimerBT_Timer();
    // Reads (writes) TextArvo at the offset in TextOs as parByte or parWord; an offset outside
    // 16 bits is refused with a message.
    void rawRequest(int16_t type, bool write);
    // Puts the offset of the selected row into TextOs and moves the focus to TextArvo.
    void ListView1_Click();
    // Shows the record of the chosen entry of Combo1.
    void Combo1_Click();
    // Stores the five fields in the chosen record, names its entry of Combo1 by the new name and
    // saves it to Settings_par.ini.
    void btnSaveParam_Click();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void fillList();
    void lockBluetooth(bool locked);
};
