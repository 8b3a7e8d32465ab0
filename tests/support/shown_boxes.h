#pragma once
// The real message boxes on the screen, as the user sees them.
#include <QApplication>
#include <QMessageBox>
#include <QString>

// The visible message box saying text, or nullptr.
inline QMessageBox* shownMessageBox(const QString& text) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && box->text() == text)
            return box;
    return nullptr;
}
