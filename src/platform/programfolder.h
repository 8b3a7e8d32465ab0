#pragma once
#include <QString>

// The program's folder: $VELKORA_HOME if set, else ~/VelkoraTuner. Created on first use and
// seeded with the default files shipped as resources under ":/seed/" (files already there are
// kept). Logs, map files and images are written here. The result ends without a separator.
QString programFolder();
// A file inside the program's folder.
QString programFile(const QString& name);
