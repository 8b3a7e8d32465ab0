/*
 * Creates rows or columns of named controls on a parent widget and returns them in element order.
 * The parent owns the widgets; the returned vectors only point to them.
 */
#include "pagelayout.h"

#include "parameterpage.h"
#include "platform/controls.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace {
constexpr double captionHeight = 285;
constexpr double boxHeight = 315;
} // namespace

std::vector<QLabel*> captionArray(QWidget* parent, const char* name, const QStringList& texts, double left,
                                  double top, double width, double stepLeft, double stepTop) {
    std::vector<QLabel*> out;
    for (int i = 0; i < texts.size(); ++i) {
        auto* caption = controls::element(new QLabel(texts[i], parent), name, i);
        // Only one step is normally non-zero: with top 300, stepLeft 0 and stepTop 420, element 2
        // lands at 300 + 2 * 420 = 1140, straight below element 0.
        controls::place(caption, left + i * stepLeft, top + i * stepTop, width, captionHeight);
        out.push_back(caption);
    }
    return out;
}

std::vector<QLineEdit*> boxArray(QWidget* parent, const char* name, int count, double left, double top,
                                 double width, double stepLeft, double stepTop) {
    std::vector<QLineEdit*> out;
    // A count of zero gives an empty vector and creates nothing.
    for (int i = 0; i < count; ++i) {
        auto* box = controls::element(new QLineEdit(parent), name, i);
        controls::place(box, left + i * stepLeft, top + i * stepTop, width, boxHeight);
        out.push_back(box);
    }
    return out;
}

std::vector<QComboBox*> selectorArray(QWidget* parent, const char* name, std::span<const QString> entries,
                                      const QString& placeholder, double left, double top, double width) {
    QComboBox* selector = controls::element(controls::list(parent, name), name, 0);
    controls::place(selector, left, top, width, boxHeight);
    fillSelector(selector, entries, placeholder);
    // A vector of one lets a page treat a single selector like its other control arrays, as
    // element 0.
    return {selector};
}
