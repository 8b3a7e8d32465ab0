// A text box with the focus, read back from its pixels: a value the user types shows as typed,
// and a box the user has not changed since it took the focus shows its value as a box without
// the focus does; a click into it lands on the character under the pointer.
#include "layout_support.h"

#include "params/frmVlk4Ign2.h"
#include "params/frmVlk4parameters.h"
#include "support/events.h"
#include "support/user_input.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <algorithm>
#include <utility>

namespace {

using namespace layouttest;

class FocusedBoxLayout : public Layout {};

// A value the user types that is wider than its box: shown as typed while the box has the focus,
// and whole or as its marked start once Tab has moved the focus on.
TEST_F(FocusedBoxLayout, AValueTypedWiderThanItsBoxShowsAsNoOtherNumberAfterTab) {
    frmVlk4parameters& w = frmVlk4parameters::load();
    w.show();
    w.TabStrip1->setCurrentIndex(2);
    emit w.TabStrip1->tabBarClicked(2);
    w.activateWindow();
    QApplication::processEvents();
    QLineEdit* box = nullptr;
    for (QLineEdit* b : w.fIgnPar2()->findChildren<QLineEdit*>())
        if (b->isVisible() && editsTracked(b) && !box) box = b;
    ASSERT_NE(box, nullptr);
    box->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(box->hasFocus());
    const QString typed = local(QStringLiteral("-1234.5"));
    for (const QChar c : typed)
        QCoreApplication::postEvent(box, new QKeyEvent(QEvent::KeyPress, 0, Qt::NoModifier, QString(c)));
    QApplication::processEvents();
    ASSERT_EQ(box->text(), typed);
    ASSERT_GT(QFontMetrics(box->font()).horizontalAdvance(typed), lineEditText(box)->room.width())
        << "the box is wide enough for the value";
    QCoreApplication::postEvent(box, new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier));
    QCoreApplication::postEvent(box, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier));
    QApplication::processEvents();
    ASSERT_FALSE(box->hasFocus());
    EXPECT_EQ(box->text(), typed);
    EXPECT_EQ(misreadControl(box), QString());
}

// The first and last columns, in the box, of the ink its text paints.
std::pair<int, int> inkEnds(QLineEdit* box) {
    const QRect room = lineEditText(box)->room;
    const Ink ink = inkOf(box->grab(room).toImage());
    int left = ink.width, right = -1;
    for (int y = 0; y < ink.height; ++y)
        for (int x = 0; x < ink.width; ++x)
            if (ink.bits[size_t(y * ink.width + x)]) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return {room.left() + left, room.left() + right};
}

// A click into a box that shows its value fitted (smaller, or its start and a mark) puts the
// cursor under the pointer: past the painted end at the value's end, before the painted start at
// its start, amid the characters between them. Keys move the cursor over the value as painted and
// change nothing; the first typed character goes where the cursor is.
TEST_F(FocusedBoxLayout, AClickIntoAFittedBoxPutsTheCursorUnderThePointer) {
    const QString value = QStringLiteral("-2147483648");
    struct Case {
        const char* name;
        Qt::Alignment alignment;
        int width;
        bool whole; // shown whole in a smaller size, or else its start and a mark
    };
    for (const Case& c :
         {Case{"left, smaller", Qt::AlignLeft, 64, true}, Case{"right, smaller", Qt::AlignRight, 64, true},
          Case{"left, cut", Qt::AlignLeft, 36, false}, Case{"right, cut", Qt::AlignRight, 36, false}}) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(200, 80);
        auto* other = new QLineEdit(&window);
        auto* box = new QLineEdit(value, &window);
        box->setAlignment(c.alignment);
        box->setGeometry(20, 30, c.width, 23);
        window.show();
        window.activateWindow();
        other->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        const auto [left, right] = inkEnds(box);
        ASSERT_GT(QFontMetrics(box->font()).horizontalAdvance(value), right - left + 1)
            << "the value shows fitted";
        // As the window system clicks: the box takes the focus, then the press and release come.
        const auto clickAt = [&](int x) {
            box->setFocus(Qt::MouseFocusReason);
            postClick(box, QPointF(x + 0.5, box->height() / 2.0));
            QApplication::processEvents();
        };
        clickAt(std::min(right + 3, box->width() - 2));
        EXPECT_EQ(box->cursorPosition(), value.size()) << "past the end";
        EXPECT_EQ(misreadControl(box), QString());
        clickAt(std::max(left - 3, 1));
        EXPECT_EQ(box->cursorPosition(), 0) << "before the start";
        EXPECT_EQ(misreadControl(box), QString());
        pressKey(box, Qt::Key_End);
        EXPECT_EQ(box->cursorPosition(), value.size());
        EXPECT_EQ(misreadControl(box), QString());
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent key(type, Qt::Key_Home, Qt::ShiftModifier);
            QApplication::sendEvent(box, &key);
        }
        EXPECT_EQ(box->selectedText(), value);
        EXPECT_EQ(misreadControl(box), QString()) << "selected";
        other->setFocus(Qt::OtherFocusReason);
        clickAt((left + right) / 2);
        const int middle = box->cursorPosition();
        if (c.whole) {
            EXPECT_GE(middle, 4) << "amid the characters";
            EXPECT_LE(middle, 7) << "amid the characters";
        } else {
            EXPECT_GT(middle, 0) << "amid the characters";
            EXPECT_LT(middle, 6) << "amid the characters shown";
        }
        EXPECT_EQ(box->text(), value);
        typeInto(box, QStringLiteral("7"));
        EXPECT_EQ(box->text(), value.left(middle) + QLatin1Char('7') + value.mid(middle));
    }
}

} // namespace
