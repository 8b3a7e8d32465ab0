/*
 * Defines the program's shared state and the functions that fill it, convert with it and reset it.
 * Start-up values come from initGlobals, initTickConstants and detectDecimalSeparator; until these
 * have run, the tables and pictures are empty or zero. The EEPROM offsets are looked up by their
 * full-set value: eeOffsetIndex finds the position in the fixed full set, and eeOffset reads the
 * same position of eeOffsetTable, which setEEOffsets adjusts to the software type. For tests,
 * resetGlobals clears everything first and then runs the set-up again.
 */
#include "globals.h"

#include "basic/numbers.h"
#include "basic/printlist.h"
#include "datalog.h"
#include "ledpictures.h"
#include "paramdefs.h"
#include "platform/errors.h"
#include "platform/prompts.h"
#include "regstrings.h"

#include <QFile>
#include <algorithm>

std::array<eeImageEntry, eeImageSize> eeImage;
std::array<eeImageEntry, eeImageSize> eeBackupImage;
bool eeBackupMode = false;

std::array<int16_t, 16> bitMask{};
QImage ledGrey;
QImage ledGreen;
QImage ledRed;

// These stay 0 until initTickConstants has run, so a time computed from them earlier comes out as
// 0.
double tickTime1014 = 0, tickTime768 = 0, tickTime512 = 0, tickTime256 = 0, tickTime128 = 0, tickTime64 = 0;

QString decimalSeparator = QStringLiteral(".");

std::array<int32_t, 2001> mapReadBuffer{};
std::array<int32_t, 1024> fuelMapIn{}, fuelMapOut{}, ignMapIn{}, ignMapOut{}, pwmMapIn{}, pwmMapOut{},
    wboLogMap{};
std::array<int32_t, 32> fuelRpmAxis{}, fuelLoadAxis{}, ignRpmAxis{}, ignLoadAxis{};
std::array<uint8_t, 11> miscBytes{};
std::array<bool, 1024> fuelMapKnown{}, ignMapKnown{};

int16_t mapPlace = 0, accelIndex = 0;
int16_t prevMapPlace = 0, prevAccelIndex = 0, tpsMax = 0, tpsMin = 0;
int32_t pid1Value = 0, pid2Value = 0;

std::array<std::array<LogCell, logBufferColumns>, logBufferRows> logBuffer;
int32_t logCount = 0;

QString saveFileName, openFileName;
int32_t ecuFeatures = -1;
float ecuVersion = 0;
int32_t swType = 0;
std::array<QString, 256> swTypeNames;
float oldInjectorSize = 0, newInjectorSize = 0;
int32_t mapSize = 160;
bool soundAlarmFlag = false;
int32_t injOffType = 0, inj8msMode = 0;
std::array<uint8_t, 3001> legacyEEImage{};
std::array<QString, 3001> legacyEEReadTimes;
std::array<qint64, 3001> legacyEEReadStamps{};
int32_t writeAckState = 0, writeAckCount = 0;
int32_t mapCellWritesSent = 0, deviceStartsSeen = 0;
int32_t paramWritesSent = 0;
std::vector<QString> mapSensorNames;
std::vector<QString> mapSensorInfos;
int16_t newCommunication = 0;

std::array<parameterRecord, parameterCount> parameterTable;

// Runs parallel to eeOffsetFullSet(): position i holds the current offset of the constant at
// position i there. All zero until the first setEEOffsets.
std::array<int32_t, eeOffsetCount> eeOffsetTable{};

LogCell& LogCell::operator=(const QString& text) {
    text_ = fixedCell(text, width);
    return *this;
}

// ---- EEPROM offsets of the older generation ------------------------------------------------
namespace {

// Includes last when the steps land on it: 1900 to 1960 by 2 adds 31 values.
void appendRange(std::vector<int32_t>& v, int32_t first, int32_t last, int32_t step = 1) {
    for (int32_t x = first; x <= last; x += step)
        v.push_back(x);
}

std::array<int32_t, eeOffsetCount> buildFullSet() {
    std::vector<int32_t> v;
    appendRange(v, 1, 14);
    for (int32_t x : {16, 180, 345, 346, 350, 361})
        v.push_back(x);
    appendRange(v, 365, 370);
    for (int32_t x : {380, 392, 399, 400, 496, 497, 498})
        v.push_back(x);
    appendRange(v, 500, 505);
    // The values are not in ascending order here (516 and 517 come before 513). The order fixes
    // each constant's position in eeOffsetTable, so sorting the list would change what
    // eeOffsetIndex returns.
    for (int32_t x : {507, 509, 511, 512, 516, 517, 513, 514, 515, 518, 520, 521, 522, 540})
        v.push_back(x);
    appendRange(v, 558, 573);
    for (int32_t x : {616, 780, 950})
        v.push_back(x);
    appendRange(v, 967, 974);
    appendRange(v, 977, 987);
    for (int32_t x : {1000, 1001, 1002, 1005, 1006})
        v.push_back(x);
    appendRange(v, 1026, 1030);
    for (int32_t x : {1032, 1034})
        v.push_back(x);
    appendRange(v, 1900, 1960, 2);
    std::array<int32_t, eeOffsetCount> a{};
    // This must come before the copy: a longer list would write past the end of the array, and a
    // shorter one would leave zeros at its end that look like offsets.
    if (v.size() != a.size()) throw ProgramError(5, QStringLiteral("EEPROM offset table is malformed"));
    std::copy(v.begin(), v.end(), a.begin());
    return a;
}

// The constants that the reduced set (software type 30) leaves as they are.
bool keptByReducedSet(int32_t fullSetValue) {
    const int32_t v = fullSetValue;
    return v == 513 || v == 514 || v == 515 || v == 950 || (v >= 977 && v <= 987) || v == 1000 || v == 1001 ||
           v == 1002 || v == 1005 || v == 1006 || v == 1028 || v == 1029 || v == 1030 || v == 1032 ||
           v == 1034 || (v >= 1900 && v <= 1960);
}

} // namespace

const std::array<int32_t, eeOffsetCount>& eeOffsetFullSet() {
    // Built on the first call and kept from then on, so the reference stays valid and the order in
    // which other globals are initialised does not matter.
    static const std::array<int32_t, eeOffsetCount> fullSet = buildFullSet();
    return fullSet;
}

int eeOffsetIndex(int32_t fullSetValue) {
    const auto& fullSet = eeOffsetFullSet();
    // A linear search, because the full set is not sorted.
    const auto it = std::find(fullSet.begin(), fullSet.end(), fullSetValue);
    return it == fullSet.end() ? -1 : int(it - fullSet.begin());
}

int32_t eeOffset(int32_t fullSetValue) {
    const int i = eeOffsetIndex(fullSetValue);
    // 0 also comes back for a known constant while its table entry has not been set.
    return i < 0 ? 0 : eeOffsetTable[size_t(i)];
}

void setEEOffsets(int32_t softwareType) {
    const auto& fullSet = eeOffsetFullSet();
    // Only 30 selects the reduced set; any other type, 0 included, gets the full-set values
    // throughout.
    const bool reduced = softwareType == 30;
    for (size_t i = 0; i < fullSet.size(); ++i) {
        const int32_t full = fullSet[i];
        if (full == 511 || full == 512) {
            eeOffsetTable[i] = reduced ? full - 11 : full; // 500 and 501 in the reduced set
        } else if (keptByReducedSet(full)) {
            // In the reduced set the entry keeps what an earlier call stored. After initGlobals,
            // which calls this with 0, a call with 30 leaves eeOffset(513) at 513 while
            // eeOffset(511) becomes 500; on a table still all zero, eeOffset(513) would stay 0.
            if (!reduced) eeOffsetTable[i] = full;
        } else {
            eeOffsetTable[i] = full;
        }
    }
    // The two type entries are the last two of eeImage. Each call sets them back to 0, so a type
    // value stored there before is lost; eeBackupImage is not touched.
    eeImage[39999].is16bit = true;
    eeImage[39999].descriptor = QStringLiteral("SW_TYPE");
    eeImage[39999].value = Value(int16_t(0));
    eeImage[40000].is16bit = true;
    eeImage[40000].descriptor = QStringLiteral("HW_TYPE");
    eeImage[40000].value = Value(int16_t(0));
}

// ---- Start-up set-up -----------------------------------------------------------------------
namespace {

QImage loadLedPicture(LedColour colour) {
    QFile resource(ledResourcePath(colour));
    if (resource.open(QIODevice::ReadOnly)) {
        try {
            // Bytes that are not a picture raise ProgramError, which is swallowed here so that
            // control falls through to the drawn picture, just as when the resource cannot be
            // opened.
            return pictureFromBytes(resource.readAll());
        } catch (const ProgramError&) {
        }
    }
    // A picture is needed from start-up on; without its resource the program draws it.
    return drawLedPicture(colour);
}

// A registry setting that the older windows keep as a whole number. Anything that does not
// read as a number in the 32-bit range gives 0 rather than stopping start-up.
int32_t registryWhole(const QString& valueName) {
    const Value v = getRegString(regSettingsKey(), valueName);
    if (v.isEmpty()) return 0;
    bool ok = false;
    // The text is read in the system's number format, so whether "2.5" or "2,5" is a number
    // depends on the machine's settings.
    const double number = localeNumber(v.toText(), &ok);
    if (!ok) return 0;
    try {
        // toInt32 raises ProgramError for a number it cannot hold; it is caught here because
        // initGlobals has no handler of its own.
        return toInt32(number);
    } catch (const ProgramError&) {
        return 0;
    }
}

void setSwTypeNames() {
    // Fill first, then name the known types: a type without a name below shows "-" rather than an
    // empty text.
    swTypeNames.fill(QStringLiteral("-"));
    const QString base = QStringLiteral("Gen 2 base unit");
    swTypeNames[10] = base;
    swTypeNames[11] = base;
    swTypeNames[12] = QStringLiteral("Gen 2 unit with boost control");
    swTypeNames[13] = QStringLiteral("Gen 2 unit with sequential injection");
    swTypeNames[14] = QStringLiteral("Gen 2 base unit, large maps");
    swTypeNames[15] = QStringLiteral("Gen 2 boost unit, large maps");
    swTypeNames[20] = QStringLiteral("Gen 3 unit");
    swTypeNames[21] = QStringLiteral("Gen 3 unit with wide-band lambda");
    swTypeNames[30] = QStringLiteral("Gen 3 compact unit");
    swTypeNames[31] = QStringLiteral("Gen 3 compact unit, rev. B");
    swTypeNames[32] = QStringLiteral("Gen 3 compact unit, rev. C");
    swTypeNames[112] = QStringLiteral("Gen 2 unit, bench build");
    swTypeNames[210] = QStringLiteral("Gen 4 unit");
    swTypeNames[211] = QStringLiteral("Gen 4 unit with wide-band lambda");
    swTypeNames[212] = QStringLiteral("Gen 4 unit with eight outputs");
    swTypeNames[213] = QStringLiteral("Gen 4 unit, large maps");
}

} // namespace

QString regSettingsKey() {
    return QStringLiteral("Software\\") + programTitle + QStringLiteral("\\Settings");
}

QImage pictureFromBytes(const QByteArray& bytes) {
    // QImage works out the format from the bytes themselves and gives a null image when it cannot,
    // which is turned into an error here so that no caller goes on with an empty picture.
    QImage image = QImage::fromData(bytes);
    if (image.isNull()) throw ProgramError(481, QStringLiteral("Invalid picture"));
    return image;
}

void initGlobals() {
    ledGrey = loadLedPicture(LedColour::Grey);
    ledGreen = loadLedPicture(LedColour::Green);
    ledRed = loadLedPicture(LedColour::Red);

    injOffType = registryWhole(QStringLiteral("InjOff_type"));
    inj8msMode = registryWhole(QStringLiteral("Inj8ms_mode"));

    mapSize = 160;
    // The shift is done unsigned and narrowed to 16 bits before the sign comes in: for i = 15,
    // 32768 becomes -32768.
    for (int i = 0; i < 16; ++i)
        bitMask[size_t(i)] = int16_t(uint16_t(1u << i));
    ecuFeatures = -1;
    setSwTypeNames();
    // Fills the whole offset table with the full set, which a later switch to type 30 relies on
    // for the constants it keeps.
    setEEOffsets(0);

    // The two lists go together by index: entry 1 is "MPX4250" with "0-2.5Bar, 0-5V". Add or
    // remove entries in both at once.
    mapSensorNames = {QStringLiteral("Not Selected"), QStringLiteral("MPX4250"),
                      QStringLiteral("Bosch 0.2-3.0bar, xx401"), QStringLiteral("Vacuum")};
    mapSensorInfos = {QStringLiteral("Suora mittaus, 0-5V"), QStringLiteral("0-2.5Bar, 0-5V"),
                      QStringLiteral("0.4-4.65V, 20-240tick "), QStringLiteral("0-1bar, 0-5V")};
}

void initTickConstants(double) {
    // Milliseconds taken by K cycles of the ECU's 18.432 MHz clock (1014, not 1024, is right).
    constexpr double clockHz = 18432000.0;
    // Cycles times 1000 divided by the clock rate gives milliseconds: 1014 cycles take about
    // 0.0550 ms and 128 cycles about 0.00694 ms.
    tickTime1014 = 1014.0 * 1000.0 / clockHz;
    tickTime768 = 768.0 * 1000.0 / clockHz;
    tickTime512 = 512.0 * 1000.0 / clockHz;
    tickTime256 = 256.0 * 1000.0 / clockHz;
    tickTime128 = 128.0 * 1000.0 / clockHz;
    tickTime64 = tickTime128 / 2;
}

void detectDecimalSeparator() {
    bool ok = false;
    // Only the success flag matters. If the system's format accepts "0.5" the separator is a
    // point, otherwise it is taken to be a comma.
    localeNumber(QStringLiteral("0.5"), &ok);
    decimalSeparator = ok ? QStringLiteral(".") : QStringLiteral(",");
}

QString toDotDecimal(const QString& text) {
    // With "," as separator "12,5" becomes "12.5"; with "." the text comes back unchanged, commas
    // included.
    if (decimalSeparator.isEmpty() || !text.contains(decimalSeparator)) return text;
    QString out = text;
    return out.replace(decimalSeparator, QStringLiteral("."));
}

QString toLocalDecimal(const QString& text) {
    QString out = text;
    // With "," as separator "12.5" becomes "12,5"; with "." the last line turns "12,5" into
    // "12.5". Every occurrence is replaced, so the text must not contain thousands separators.
    if (decimalSeparator == QStringLiteral(",")) return out.replace('.', ',');
    if (decimalSeparator.isEmpty()) return out;
    return out.replace(QStringLiteral(","), decimalSeparator);
}

// ---- Reset for tests -----------------------------------------------------------------------
void clearGlobals() {
    // The values set here have to match the initialisers at the definitions above, some of which
    // are not zero (ecuFeatures -1, mapSize 160, decimalSeparator "."). A new global needs a line
    // here too, or its value carries over from one test to the next.
    for (auto& e : eeImage)
        e = eeImageEntry{};
    for (auto& e : eeBackupImage)
        e = eeImageEntry{};
    eeBackupMode = false;
    bitMask.fill(0);
    ledGrey = QImage();
    ledGreen = QImage();
    ledRed = QImage();
    tickTime1014 = tickTime768 = tickTime512 = tickTime256 = tickTime128 = tickTime64 = 0;
    decimalSeparator = QStringLiteral(".");
    mapReadBuffer.fill(0);
    // The list holds pointers because a list of the arrays themselves would hold copies, and the
    // fill would leave the globals as they were.
    for (auto* m : {&fuelMapIn, &fuelMapOut, &ignMapIn, &ignMapOut, &pwmMapIn, &pwmMapOut, &wboLogMap})
        m->fill(0);
    for (auto* a : {&fuelRpmAxis, &fuelLoadAxis, &ignRpmAxis, &ignLoadAxis})
        a->fill(0);
    miscBytes.fill(0);
    fuelMapKnown.fill(false);
    ignMapKnown.fill(false);
    mapPlace = accelIndex = prevMapPlace = prevAccelIndex = tpsMax = tpsMin = 0;
    pid1Value = pid2Value = 0;
    for (auto& row : logBuffer)
        row.fill(LogCell());
    logCount = 0;
    resetDataLogFile();
    saveFileName.clear();
    openFileName.clear();
    ecuFeatures = -1;
    ecuVersion = 0;
    swType = 0;
    swTypeNames.fill(QString());
    oldInjectorSize = newInjectorSize = 0;
    mapSize = 160;
    soundAlarmFlag = false;
    injOffType = inj8msMode = 0;
    legacyEEImage.fill(0);
    legacyEEReadTimes.fill(QString());
    legacyEEReadStamps.fill(0);
    writeAckState = writeAckCount = 0;
    mapCellWritesSent = deviceStartsSeen = 0;
    paramWritesSent = 0;
    mapSensorNames.clear();
    mapSensorInfos.clear();
    newCommunication = 0;
    parameterTable.fill(parameterRecord{});
    eeOffsetTable.fill(0);
}

void resetGlobals() {
    // Clearing has to come first: it wipes the pictures, offsets, tick times and parameterTable
    // that the following steps fill.
    clearGlobals();
    initGlobals();
    initTickConstants(3.1);
    detectDecimalSeparator();
    newCommunication = 1;
    // Only the channels that have a definition are filled; the remaining records stay as
    // clearGlobals left them.
    for (int i = 0; i < definedChannelCount; ++i)
        applyDefaultDefinition(i);
    oldInjectorSize = defaultOldInjectorSize;
    newInjectorSize = defaultNewInjectorSize;
}
