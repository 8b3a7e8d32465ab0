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
#include <cstdlib>
#include <optional>
#include <utility>

namespace {

using namespace layouttest;

class FocusedBoxLayout : public Layout {};

// The first value box of the ignition page, shown and given the focus as Tab gives it; null
// when none has it.
QLineEdit* focusedIgnitionBox() {
    frmVlk4parameters& w = frmVlk4parameters::load();
    w.show();
    w.TabStrip1->setCurrentIndex(2);
    emit w.TabStrip1->tabBarClicked(2);
    w.activateWindow();
    QApplication::processEvents();
    QLineEdit* box = nullptr;
    for (QLineEdit* b : w.fIgnPar2()->findChildren<QLineEdit*>())
        if (b->isVisible() && editsTracked(b) && !box) box = b;
    if (!box) return nullptr;
    box->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    return box->hasFocus() ? box : nullptr;
}

// A value the user types that is wider than its box: shown as typed while the box has the focus,
// and whole or as its marked start once Tab has moved the focus on.
TEST_F(FocusedBoxLayout, AValueTypedWiderThanItsBoxShowsAsNoOtherNumberAfterTab) {
    QLineEdit* box = focusedIgnitionBox();
    ASSERT_NE(box, nullptr);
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

// Where a box with the focus paints its cursor and its selection, read from its pixels (in the
// box's coordinates): the cursor is a column of the text's colour as tall as the box's line of
// text, taller than any character; the selection the columns of the highlight's colour.
struct PaintedEditing {
    std::optional<int> cursor;
    std::optional<std::pair<int, int>> selected; // its first and last column
};
PaintedEditing paintedEditing(QLineEdit* box) {
    QApplication::processEvents();
    // The text's room and the box's margins beside it, where a cursor at an end stands.
    const QRect room = lineEditText(box)->room.adjusted(-2, 0, 2, 0);
    const QImage image = box->grab(room).toImage().convertToFormat(QImage::Format_RGB32);
    const auto near = [](QRgb c, const QColor& k, int within) {
        return std::abs(qRed(c) - k.red()) + std::abs(qGreen(c) - k.green()) +
                   std::abs(qBlue(c) - k.blue()) <=
               within;
    };
    const QColor text = box->palette().color(QPalette::Text);
    const QColor highlight = box->palette().color(QPalette::Highlight);
    const int line = QFontMetrics(box->font()).height();
    PaintedEditing painted;
    for (int x = 0; x < image.width(); ++x) {
        int run = 0, longest = 0;
        bool lit = false;
        for (int y = 0; y < image.height(); ++y) {
            const QRgb c = image.pixel(x, y);
            run = near(c, text, 60) ? run + 1 : 0;
            longest = std::max(longest, run);
            lit = lit || near(c, highlight, 24);
        }
        if (longest >= line - 1 && !painted.cursor) painted.cursor = room.left() + x;
        if (lit) {
            if (!painted.selected) painted.selected = std::pair{room.left() + x, room.left() + x};
            painted.selected->second = room.left() + x;
        }
    }
    return painted;
}

// A click into a box that shows its value fitted (smaller, or its start and a mark) puts the
// cursor under the pointer: past the painted end at the value's end, before the painted start at
// its start, amid the characters between them. Keys move the cursor over the value as painted and
// change nothing; the first typed character goes where the cursor is. The cursor and a selection
// are painted where their characters are, as the pixels show.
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
        // Where the cursor and a selection are painted: a glyph's edge may ink a pixel beyond
        // its boundary, so each is judged to within a pixel.
        const auto cursorAt = [&](const char* where) {
            const PaintedEditing painted = paintedEditing(box);
            EXPECT_FALSE(painted.selected) << where;
            EXPECT_TRUE(painted.cursor) << where << ": no cursor painted";
            return painted.cursor.value_or(-100);
        };
        clickAt(std::min(right + 3, box->width() - 2));
        EXPECT_EQ(box->cursorPosition(), value.size()) << "past the end";
        EXPECT_EQ(misreadControl(box), QString());
        EXPECT_GE(cursorAt("past the end"), right - 1) << "painted past the painted end";
        clickAt(std::max(left - 3, 1));
        EXPECT_EQ(box->cursorPosition(), 0) << "before the start";
        EXPECT_EQ(misreadControl(box), QString());
        EXPECT_LE(cursorAt("before the start"), left + 1) << "painted before the painted start";
        pressKey(box, Qt::Key_End);
        EXPECT_EQ(box->cursorPosition(), value.size());
        EXPECT_EQ(misreadControl(box), QString());
        EXPECT_GE(cursorAt("End"), right - 1) << "painted past the painted end";
        if (c.whole) {
            // The last two characters selected: their highlight over the end, not the start.
            for (int i = 0; i < 2; ++i)
                for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                    QKeyEvent key(type, Qt::Key_Left, Qt::ShiftModifier);
                    QApplication::sendEvent(box, &key);
                }
            ASSERT_EQ(box->selectedText(), value.right(2));
            const auto part = paintedEditing(box).selected;
            ASSERT_TRUE(part) << "no selection painted";
            EXPECT_GT(part->first, left + (right - left) / 2) << "the highlight reaches the start";
            EXPECT_GE(part->second, right - 1) << "the highlight stops short of the end";
            EXPECT_EQ(misreadControl(box), QString()) << "two characters selected";
            pressKey(box, Qt::Key_End);
        }
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent key(type, Qt::Key_Home, Qt::ShiftModifier);
            QApplication::sendEvent(box, &key);
        }
        EXPECT_EQ(box->selectedText(), value);
        EXPECT_EQ(misreadControl(box), QString()) << "selected";
        const auto all = paintedEditing(box).selected;
        ASSERT_TRUE(all) << "no selection painted";
        EXPECT_LE(all->first, left + 1) << "the highlight leaves the start out";
        EXPECT_GE(all->second, right - 1) << "the highlight leaves the end out";
        other->setFocus(Qt::OtherFocusReason);
        const int middleX = (left + right) / 2;
        clickAt(middleX);
        const int middle = box->cursorPosition();
        if (c.whole) {
            EXPECT_GE(middle, 4) << "amid the characters";
            EXPECT_LE(middle, 7) << "amid the characters";
        } else {
            EXPECT_GT(middle, 0) << "amid the characters";
            EXPECT_LT(middle, 6) << "amid the characters shown";
        }
        // At the character boundary nearest the click: within a character's width of it.
        const int painted = cursorAt("amid the characters");
        EXPECT_GT(painted, left) << "painted before the characters";
        EXPECT_LT(painted, right) << "painted after the characters";
        EXPECT_LE(std::abs(painted - middleX), QFontMetrics(box->font()).maxWidth())
            << "painted away from the click";
        EXPECT_EQ(box->text(), value);
        typeInto(box, QStringLiteral("7"));
        EXPECT_EQ(box->text(), value.left(middle) + QLatin1Char('7') + value.mid(middle));
    }
}

// A box with the focus that the user has typed into, and whose text the program then sets (a
// read's answer, the value put back in the format it is kept in, the page read again), shows the
// text set as a box the user has not touched does: whole or its marked start, never its end,
// whether the text set is the one typed or another. The user's next change shows as typed again.
TEST_F(FocusedBoxLayout, AFocusedBoxWhoseTextTheProgramSetsAfterTheUsersEditShowsNoOtherNumber) {
    struct Case {
        const char* name;
        QString set;
    };
    const Case cases[] = {
        {"the text typed", local(QStringLiteral("-3276.8"))},
        {"another text", local(QStringLiteral("-3276.7"))},
        {"a wider text", local(QStringLiteral("-32768.25"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(200, 80);
        auto* box = new QLineEdit(&window);
        box->setAlignment(Qt::AlignRight);
        box->setGeometry(20, 30, 40, 23);
        window.show();
        window.activateWindow();
        box->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        ASSERT_TRUE(box->hasFocus());
        const QString typed = local(QStringLiteral("-3276.8"));
        typeInto(box, typed);
        ASSERT_EQ(box->text(), typed);
        ASSERT_GT(QFontMetrics(box->font()).horizontalAdvance(typed), lineEditText(box)->room.width())
            << "the value is wider than the box";
        ASSERT_NE(misreadControl(box), QString()) << "the typing shows as typed, scrolled to its end";
        box->setText(c.set);
        ASSERT_TRUE(box->hasFocus());
        EXPECT_EQ(misreadControl(box), QString());
        // The user's next change shows as typed again.
        typeInto(box, QStringLiteral("1"));
        EXPECT_EQ(box->text(), c.set + QLatin1Char('1'));
        EXPECT_NE(misreadControl(box), QString()) << "the typing is not shown as typed";
    }
}

// The same for a parameter box whose read's answer arrives while it has the focus, after the
// user typed into it: the answer shows as the box shows a value, whole or its marked start.
TEST_F(FocusedBoxLayout, AReadsAnswerIntoAFocusedEditedParameterBoxShowsNoOtherNumber) {
    QLineEdit* box = focusedIgnitionBox();
    ASSERT_NE(box, nullptr);
    typeInto(box, local(QStringLiteral("-1234.5")));
    ASSERT_NE(misreadControl(box), QString()) << "the typing shows as typed, scrolled to its end";
    setControlValue(box, Value(qint64(-2147483647)), 100);
    ASSERT_TRUE(box->hasFocus());
    ASSERT_GT(QFontMetrics(box->font()).horizontalAdvance(box->text()), lineEditText(box)->room.width())
        << box->text().toStdString() << " is wider than the box";
    EXPECT_EQ(misreadControl(box), QString());
}

} // namespace
