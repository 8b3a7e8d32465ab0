#pragma once
// The Open and Save As dialogs as the program calls them: an initial folder, a filter text of
// description|pattern pairs ("TXT Files|*.txt") and a default-extension text. The chosen path
// comes back, or an empty text when the user cancels. Patterns match names without regard to
// case, so "*.TXT" also lists "EcuMap.txt".
#include <QString>

// The chosen existing file, or "" when cancelled (a path that is not an existing file is "").
QString openFileDialog(const QString& initialFolder, const QString& filter, const QString& defaultExtension);
// The chosen path, or "" when cancelled (a path whose folder does not exist is ""). Choosing an
// existing file asks first whether to replace it; the caller replaces it only after a yes.
QString saveFileDialog(const QString& initialFolder, const QString& proposedName, const QString& filter,
                       const QString& defaultExtension);

// The filter text as a Qt name filter: "TXT Files|*.txt|All Files|*.*" gives
// "TXT Files (*.txt);;All Files (*)". Several patterns of one pair ("*.txt;*.log") become a
// blank-separated list, and "*.*" (every file) becomes "*". A description that already ends
// with its patterns in parentheses ("All Files (*.srec)|*.srec") shows them once.
QString qtNameFilter(const QString& filter);
