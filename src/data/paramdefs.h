#pragma once
// Live-value channel definitions: one section per channel ("Par0" .. "Par49") in
// Settings_par.ini, five lines each (name, description, scale, offset, warning limit), and the
// injector sizes in Settings.ini (sections "OldInjector" and "NewInjector", one line each).
#include <QString>
#include <QStringList>
#include <cstdint>

inline constexpr int definedChannelCount = 50; // records 0 .. 49 have definitions; 50 never
inline constexpr float defaultOldInjectorSize = 450;
inline constexpr float defaultNewInjectorSize = 550;

inline const QString parameterSettingsFileName = QStringLiteral("Settings_par.ini");
inline const QString injectorSettingsFileName = QStringLiteral("Settings.ini");
// The messages shown when the definitions cannot be read from their first section on: the file
// is missing; it was read but lacks the section of channel index ("[Par0]"); it is there but
// cannot be read (why: the reading's error).
inline const QString parameterSettingsMissingText =
    QStringLiteral("Settings_par.ini file not found.\r\n\r\nUsing default parameter settings");
QString parameterSettingsWithoutSectionText(int index);
QString parameterSettingsUnreadableText(const QString& why);

// The message after a load that found definitions it cannot use: the file, then one line for
// each, as `line 7 (Par0, scale): "abc" is not a valid number`.
QString damagedDefinitionsText(const QString& file, const QStringList& fields);

// Record i to the default definition: name "name_<i>", empty description, scale 1, offset 0,
// warning 9999 (value and raw are not touched).
void applyDefaultDefinition(int index);

// Fills the definitions of parameterTable from Settings_par.ini and the injector sizes from
// Settings.ini, both in the program's folder (or in folder). A missing file or section, or a file
// that cannot be read, gives the defaults from that channel on; when that happens below channel 20
// one message box says which of the three it is. A section is read by its lines that are not empty;
// where it has fewer than five of them, a line emptied in place (a blank line among its five) holds
// its place, so an emptied description reads as an empty description. A definition that is damaged
// gives its channel the default scale, offset and warning limit, keeping the name and description
// it has, and after the load one message box lists every damage (damagedDefinitionsText): a section
// short of its five lines, a number line that is no number (or none a double holds, such as 1e309),
// and a scale that reads as 0 (which would show every value as 0). Every other failure skips its
// own step. Numbers are read with either "." or "," as the decimal separator, so a file from a
// machine of the other locale reads the same.
void loadParameterSettings();
void loadParameterSettings(const QString& folder);

// Writes record index (0 .. 50) as section "Par<index>" of Settings_par.ini in the program's
// folder (or in folder). Numbers are written in the system's format. A failed write leaves the
// file as it was and returns what the user is told (definitionNotSavedText); "" when written. A
// name or description with characters the file cannot hold (a Windows-1252 file, or a UTF-8 one
// without its byte-order mark, which is read as Windows-1252) is refused before anything is
// written, as definitionNotHeldText says.
QString saveParamDef(int16_t index);
QString saveParamDef(int16_t index, const QString& folder);
// "Not saved: <file> could not be written (<reason>). The channel keeps its earlier definition."
QString definitionNotSavedText(const QString& file, const QString& reason);
// "Not saved: <file> is read as Windows-1252 text (it has no UTF-8 byte-order mark), which has no
// "λ" (U+03BB). The channel keeps its earlier definition.", naming each character of notHeld.
QString definitionNotHeldText(const QString& file, const QString& notHeld);

// ---- The five-line form of one definition --------------------------------------------------
// A name or description goes into its line as it stands, unless the section reader would not
// give it back (empty, blanks around it, a ";", a leading "[", a line break, or quotes around
// it): then it is written in double quotes, with "%" ";" CR and LF inside as %25 %3B %0D %0A.
// So an empty description is the line "" and still holds its position.
QString definitionTextLine(const QString& text);
QString definitionTextFromLine(const QString& line);
// A number of either decimal separator ("0.5" or "0,5"); false when the line is not a number.
bool definitionNumber(const QString& line, double& number);
