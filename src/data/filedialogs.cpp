/*
 * Turns "description|pattern" texts into Qt name filters, puts up the Open and Save As prompts
 * with them and checks the path that comes back. Both dialog functions pass their filter through
 * qtNameFilter, which normalises the patterns first and then drops those the description already
 * names. A cancelled dialog and a path that fails its check both give an empty text, so a caller
 * cannot tell them apart.
 */
#include "filedialogs.h"

#include "platform/prompts.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace {

// "*.*" means every file; on this system it would leave out names without a dot.
QString qtPattern(const QString& pattern) {
    return pattern == QStringLiteral("*.*") ? QStringLiteral("*") : pattern;
}

// The description without a closing "(...)" that names exactly these patterns: the dialog
// adds them itself, and twice would read "All Files (*.srec) (*.srec)".
QString withoutNamedPatterns(const QString& description, const QStringList& patterns) {
    if (!description.endsWith(')')) return description;
    const qsizetype open = description.lastIndexOf('(');
    if (open < 0) return description;
    // For "All Files (*.srec)" the bracket opens at 10 and the size is 18, so 18 - 10 - 2 = 6
    // characters, "*.srec", are taken from position 11.
    const QString inParentheses = description.mid(open + 1, description.size() - open - 2);
    QStringList named;
    for (const QString& pattern :
         inParentheses.split(QRegularExpression(QStringLiteral("[\\s;]+")), Qt::SkipEmptyParts))
        named.append(qtPattern(pattern));
    // Both sides have gone through qtPattern, so "(*.*)" matches the pattern "*"; a different
    // order or number of patterns leaves the description as it is.
    if (named.join(' ').compare(patterns.join(' '), Qt::CaseInsensitive) != 0) return description;
    return description.left(open).trimmed();
}

} // namespace

QString qtNameFilter(const QString& filter) {
    const QStringList parts = filter.split('|');
    QStringList filters;
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        // "TXT Files|*.txt|" splits into three parts, the last one empty and without a pattern
        // after it.
        if (description.isEmpty() && i + 1 >= parts.size()) break; // a trailing bar
        const QString patternText = i + 1 < parts.size() ? parts[i + 1] : QStringLiteral("*");
        QStringList patterns;
        for (QString pattern : patternText.split(';', Qt::SkipEmptyParts)) {
            pattern = pattern.trimmed();
            if (pattern.isEmpty()) continue;
            patterns.append(qtPattern(pattern));
        }
        if (patterns.isEmpty()) patterns.append(QStringLiteral("*"));
        description = withoutNamedPatterns(description, patterns);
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
    // The file itself may be new, so only its folder has to exist.
    if (path.isEmpty() || !QFileInfo(path).absoluteDir().exists()) return QString();
    return path;
}
