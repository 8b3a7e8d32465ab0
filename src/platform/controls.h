#pragma once
// Building a window's controls from its design: every control carries its design name as its
// objectName, an element of a control array also its index, and a control that shows a scaled
// value its scale tag. Descriptors and map files name controls by these, so they are part of
// the file formats.
#include "platform/twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <QVariant>

// The dynamic properties a control keeps its array index and its scale tag in.
inline constexpr char controlIndexProperty[] = "index";
inline constexpr char controlTagProperty[] = "tag";

namespace controls {

template <class W> W* named(W* w, const QString& name) {
    w->setObjectName(name);
    return w;
}
template <class W> W* named(W* w, const char* name) {
    return named(w, QString::fromLatin1(name));
}

// Element `index` of the control array `name`.
template <class W> W* element(W* w, const char* name, int index) {
    named(w, name);
    w->setProperty(controlIndexProperty, index);
    return w;
}

// The control's scale tag (text, "." or "," as decimal point); empty: unscaled.
template <class W> W* tagged(W* w, const QString& tag) {
    w->setProperty(controlTagProperty, tag);
    return w;
}

// A label; a bordered one is a sunken, filled panel (the value boxes).
inline QLabel* label(QWidget* parent, const char* name, const QString& caption, bool bordered = false) {
    auto* l = named(new QLabel(caption, parent), name);
    if (bordered) {
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->setAutoFillBackground(true);
    }
    return l;
}
// A button that only a click (or Space while it has focus) presses. In a dialog the toolkit
// would make the first one the default, which Return typed in any of the dialog's boxes
// presses, throwing the typing away; none of the windows has a default button.
inline QPushButton* button(QWidget* parent, const char* name, const QString& caption) {
    auto* b = named(new QPushButton(caption, parent), name);
    b->setAutoDefault(false);
    return b;
}
inline QCheckBox* checkBox(QWidget* parent, const char* name, const QString& caption) {
    return named(new QCheckBox(caption, parent), name);
}
// A drop-down list with an edit field: typing chooses no entry.
inline QComboBox* list(QWidget* parent, const char* name) {
    auto* c = named(new QComboBox(parent), name);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}
inline QTimer* timer(QObject* parent, const char* name, int interval) {
    auto* t = named(new QTimer(parent), name);
    t->setInterval(interval);
    return t;
}

// Geometry in twips.
inline void place(QWidget* w, double left, double top, double width, double height) {
    w->setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}
inline void placeTop(QWidget* w, double top) {
    w->move(w->x(), twipsToPixels(top));
}
inline void placeHeight(QWidget* w, double height) {
    w->resize(w->width(), twipsToPixels(height));
}
inline void setSizeTwips(QWidget* w, double width, double height) {
    w->setFixedSize(twipsToPixels(width), twipsToPixels(height));
}
inline double topOf(const QWidget* w) {
    return pixelsToTwips(w->y());
}
inline double leftOf(const QWidget* w) {
    return pixelsToTwips(w->x());
}
inline double heightOf(const QWidget* w) {
    return pixelsToTwips(w->height());
}
inline double widthOf(const QWidget* w) {
    return pixelsToTwips(w->width());
}

} // namespace controls

// The entry chosen in a list, or -1 when none is. Text the user typed into the list's edit field
// chooses the entry it spells exactly (the first such), whether or not Return was pressed, and
// none when it spells no entry.
inline int listIndex(const QComboBox* list) {
    const int index = list->currentIndex();
    if (!list->isEditable()) return index < 0 ? -1 : index;
    const QString text = list->currentText();
    if (index >= 0 && text == list->itemText(index)) return index;
    return list->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
}
