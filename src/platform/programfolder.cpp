#include "programfolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

QString programFolder() {
    QString dir = qEnvironmentVariable("VELKORA_HOME");
    if (dir.isEmpty()) dir = QDir::homePath() + "/VelkoraTuner";
    QDir d(dir);
    if (!d.exists()) d.mkpath(".");
    // Seed what is missing, every time: a user who deleted a default file gets it back.
    QDirIterator it(":/seed", QDir::Files);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString dst = d.filePath(it.fileName());
        if (!QFile::exists(dst) && QFile::copy(src, dst))
            QFile::setPermissions(dst,
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    return d.absolutePath();
}

QString programFile(const QString& name) {
    return programFolder() + '/' + name;
}
