#pragma once
// Building blocks of the parameter pages' layouts, in twips: arrays of captions, text boxes and
// one-element selector arrays, element i placed at (left + i * stepLeft, top + i * stepTop).
#include <QString>
#include <QStringList>
#include <span>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

// Captions in one line's height, elements 0.. of the array name.
std::vector<QLabel*> captionArray(QWidget* parent, const char* name, const QStringList& texts, double left,
                                  double top, double width, double stepLeft, double stepTop);
// count text boxes, elements 0.. of the array name.
std::vector<QLineEdit*> boxArray(QWidget* parent, const char* name, int count, double left, double top,
                                 double width, double stepLeft, double stepTop);
// The selector name(0), filled with entries and showing placeholder (fillSelector).
std::vector<QComboBox*> selectorArray(QWidget* parent, const char* name, std::span<const QString> entries,
                                      const QString& placeholder, double left, double top, double width);
