#pragma once
// The tuning helper's car settings file (any name, ".par" by custom) and where it is kept.
#include "platform/textcodec.h"

#include <QString>
#include <QStringList>

// Twelve lines, each the text of one box as typed: car name, final drive, gear ratios 1 to 5,
// gear used, mass, tyre diameter, start and stop engine speed.
inline constexpr int carFileLineCount = 12;

struct CarFileRead {
    QStringList lines; // the lines read, in file order, at most twelve
    QString error;     // description when the file could not be read whole
    int errorNumber = 0;
    bool ok() const { return errorNumber == 0; }
};
// Reads the twelve lines, each whole (a name with a comma or leading blanks comes back as
// written). A file that ends early gives the lines it has and error 62; lines after the
// twelfth are not read.
CarFileRead readCarFile(const QString& path);
// The lines, ended by CR LF, replacing the file.
TextWriteResult writeCarFile(const QString& path, const QStringList& lines);

// The path kept in the registry value "CarFile" (empty when none is), and storing one.
QString storedCarFilePath();
void storeCarFilePath(const QString& path);
// The car settings file used when none has been chosen: "RitmoAbarth.par" in the program's folder.
QString defaultCarFilePath();
// The path in the registry, or the default path when it reads empty.
QString carFilePath();
