#pragma once
// Typed EEPROM parameter requests bound to controls, and the list of reads still waiting for
// their answer.
//
// A window asks for a parameter with readParam (offset, control, type): the control turns
// yellow, a reqParamRead goes out and the read waits in pendingEEReads until a msgParamValue
// with its offset arrives (handleParamValue shows the value in the control through
// setControlValue) or the main window's 400 ms retry tick has sent it three times and drops it.
// writeParam sends a reqParamWrite with the value of a control or a plain value; nothing waits
// for an acknowledgement.
//
// Offsets and sizes travel low byte first, numbers high byte first.
#include "basic/value.h"
#include "platform/errors.h"

#include <QPointer>
#include <QWidget>
#include <concepts>
#include <cstdint>
#include <optional>
#include <vector>

// Type codes of EEPROM parameters: the size asked for, the encoding written, the decoding of
// the answer.
enum parType : int16_t {
    parByte = 1,    // 1 byte, 0..255
    parWord = 2,    // 2 bytes unsigned (a negative value down to -32768 is sent as its low 16 bits)
    parInt = 3,     // 2 bytes two's complement
    parLong = 4,    // 4 bytes two's complement
    parLongAlt = 5, // exactly as parLong
    parSingle = 6,  // IEEE single precision, 4 bytes
    parText = 7,    // up to maxLen (read) / 99 (write) characters, then a 0 byte
};

// One read waiting for its answer.
struct clsEEdata {
    QPointer<QWidget> obj; // the control that shows the value; null once it is destroyed
    int16_t offset = 0;
    int16_t parType = 0;
    double timestamp = 0;      // time of day as a fraction of a day when queued (recorded only)
    int32_t Req_timestamp = 0; // the main window's EEtime when queued; never renewed
    double Resp_timestamp = 0; // kept for the record layout; nothing sets or reads it
    int16_t ReqCount = 3;      // sends still allowed
    // The size the first request asked for, so a resend asks for the same (texts too).
    int32_t size = 0;
    // The control's descriptor when the read was queued: an answer that arrives after the
    // control was destroyed is still filed in eeImage under it.
    QString descriptor;
};

// Reads in the order they were queued; several may hold the same offset.
extern std::vector<clsEEdata> pendingEEReads;

// The size a read of this type asks for: 1, 2, 2, 4, 4, 4 for codes 1..6, maxLen for a text,
// 0 for any other code.
int32_t readSizeOf(int16_t type, int16_t maxLen);

// Queues a read of the parameter at offset for control and sends it, then sleeps 5 ms (the
// pacing of loops of reads). Paints the control yellow and clears its known mark
// (controlKnown): until the answer comes, what the control shows is not the ECU's value.
// Raises nothing.
void readParam(int16_t offset, QWidget* control, int16_t type, int spare = 0, int16_t maxLen = 0);

// Writes the value of control by its kind:
//   TextBox  - text: as a number (either decimal separator) divided by the scale in its tag
//              (tag read as a single; empty tag = 1), or the text itself for parText; for
//              the whole-number types the count of steps, the tag taken as the decimal it is
//              written as; nothing is sent for an empty text
//   ComboBox - the selected index; nothing is sent when none is selected, also when text that
//              is not the entry's was typed over it (listIndex)
//   Label    - the caption; nothing is sent when it is empty
//   CheckBox - 1 when ticked, else 0 (a greyed box writes 0)
// Any other widget is written as a plain value of its user property.
// Returns the value taken (before encoding). Conversion errors (type mismatch, division by
// zero, overflow) reach the caller, and then nothing is sent; so does the refusal of a number
// typed into a box of a whole-number type that is no whole number of the box's steps (its scale,
// 1 without a tag): notAWholeStepError. A value sent from a control bound
// to the parameter is filed in eeImage (sendParamWriteOf).
Value writeParam(int16_t offset, QWidget* control, int16_t type, int spare = 0, int16_t maxLen = 0);
// Writes a plain value, always taken as a number (a text is read with either decimal
// separator), in double precision.
Value writeParam(int16_t offset, const Value& value, int16_t type, int spare = 0, int16_t maxLen = 0);
// A literal number (also 0) is a plain value, never a null control.
template <class T>
requires(std::is_arithmetic_v<T>) Value
    writeParam(int16_t offset, T value, int16_t type, int spare = 0, int16_t maxLen = 0) {
    return writeParam(offset, Value(value), type, spare, maxLen);
}

// The value control would write (before encoding), as writeParam takes it; empty when nothing
// would be sent (an empty text box, a selector without a selected entry, an empty label).
// taken, when given, receives the value taken even then. Raises the conversion errors of
// writeParam. A null control raises error 91.
std::optional<Value> controlWriteValue(const QWidget* control, int16_t type, Value* taken = nullptr);

// The refusal of a typed number that the parameter cannot hold because it lies between two of
// its steps ("12.5" in a box of whole numbers, "1.5" in one of steps of 0.2): the nearest step
// would be written instead. Its description names the step, as "not a whole number of steps of
// 0.2" (the step in the system's number format).
inline constexpr int notAWholeStepNumber = 380; // the number of an invalid property value
ProgramError notAWholeStepError(double step);

// The bare requests: a reqParamRead of `size` bytes at offset, a reqParamWrite of bytes at
// offset. Nothing is queued and nothing waits for an answer.
void sendParamRead(int16_t offset, int32_t size);
void sendParamBytes(int16_t offset, const std::vector<uint8_t>& bytes);

// The write of a control's value: a reqParamWrite of bytes at offset and, when it went out on
// the open line and the control shows the parameter (parameterControl: its reads and edits are
// bound to it), the value a read of it as readType would now answer, filed in eeImage with the
// control's descriptor as an answer is (also while eeBackupMode is on: the backup image holds
// answers only). So the image a map file is saved from holds what the ECU was sent, not the
// value last read before it.
void sendParamWriteOf(int16_t offset, const std::vector<uint8_t>& bytes, int16_t readType, QWidget* control);

// The value bytes of a reqParamWrite for value as the type encodes it (empty for an unknown
// type). Raises the conversion error when the value does not fit the type.
std::vector<uint8_t> encodeParamValue(const Value& value, int16_t type, int16_t maxLen);

// The bytes a write of value as writeType sends, when a read of the parameter as readType would
// give the same value back (whole numbers: the number the value rounds to; singles: the value
// in single precision). Raises the overflow error otherwise, and the conversion errors of
// encodeParamValue: parWord refuses what a word cannot hold (-1, 70000), a word read back as
// parInt what a 16-bit signed number cannot, a single a nonzero number whose single is 0 or
// subnormal (1e-50, 1e-40).
std::vector<uint8_t> checkedParamBytes(const Value& value, int16_t writeType, int16_t readType);

// The retry tick, run by the main window's TimerEEReadUpdater after it raised EEtime: resends
// every read queued before eeTime - 1, and drops a read after its third send (its control stays
// yellow). A read whose control no longer exists is dropped at once.
void retryPendingEEReads(int32_t eeTime);

// The msgParamValue branch of the dispatcher: serves every pending read of the answer's
// offset, in list order, then hands the value to the older settings window
// (legacyUpdateReadEE: with exactly 4 data bytes the 16-bit value b2*256+b3, else b2).
// The answer's offset is matched as the 16-bit number a read was asked with: an answer at
// 32768 and up serves the reads of negative offsets (-32768..-1), whose values stay out of the
// EEPROM images (they have no entry there).
// A text ends at its first zero byte (a zero first byte is the empty text, a valid answer).
// Failures (value bytes missing for the first served read's type, no value byte at all) raise
// a ProgramError before anything changed, and the read stays pending.
void handleParamValue(int32_t length, const std::vector<uint8_t>& data);

// Forgets every read still waiting for its answer (the line it went out on is gone); their
// controls stay as they are.
void dropPendingEEReads();
// Ends the reads still waiting to fill control (the user's edit of it): their answers, should
// they still come, change nothing. The control keeps its colour.
void dropPendingEEReadsOf(const QWidget* control);

// Start-up state (tests): no pending reads.
void resetParams();
