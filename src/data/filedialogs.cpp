#include "filedialogs.h"

#include "platform/prompts.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

QString qtNameFilter(const QString& filter) {
    const QStringList parts = filter.split('|');
    QStringList filters;
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        if (description.isEmpty() && i + 1 >= parts.size()) break; // a trailing bar
        const QString patternText = i + 1 < parts.size() ? parts[i + 1] : QStringLiteral("*");
        QStringList patterns;
        for (QString pattern : patternText.split(';', Qt::SkipEmptyParts)) {
            pattern = pattern.trimmed();
            if (pattern.isEmpty()) continue;
            // "*.*" means every file; on this system it would leave out names without a dot.
            patterns.append(pattern == QStringLiteral("*.*") ? QStringLiteral("*") : pattern);
        }
        if (patterns.isEmpty()) patterns.append(QStringLiteral("*"));
        filters.append(description + QStringLiteral(" (") + patterns.join(' ') + ')');
    }
    return filters.join(QStringLiteral(";;"));
}

QString openFileDialog(const QString& initialFolder, const QString& filter, const QString& defaultExtension) {
    const QString path = Prompts::openFile(QStringLiteral("Open"), qtNameFilter(filter), initialFolder);
    if (path.isEmpty() || !QFileInfo(path).isFile()) return QString();
    return path;
}

QString saveFileDialog(const QString& initialFolder, const QString& proposedName, const QString& filter,
                       const QString& defaultExtension) {
    const QString initial =
        proposedName.isEmpty() ? initialFolder : QDir(initialFolder).filePath(proposedName);
    const QString path = Prompts::saveFile(QStringLiteral("Save As"), qtNameFilter(filter), initial);
    if (path.isEmpty() || !QFileInfo(path).absoluteDir().exists()) return QString();
    return path;
}
