#pragma once
// What the layout tests share: a window's texts measured against their controls (cut, reaching
// outside a holder, covered), and what text boxes and number labels paint read back from their
// pixels. Each test file judges one group of windows, so that the groups run side by side.
#include "link/binding.h"
#include "link/messages.h"
#include "link/params.h"
#include "maps/clsInjAnalyser.h"
#include "maps/frmInjScale.h"
#include "maps/frmMaps_V4.h"
#include "maps/frmSectorChange.h"
#include "maps/mapcoll.h"
#include "platform/pacer.h"
#include "platform/prompts.h"
#include "support/fake_host.h"
#include "support/memory_line.h"
#include "support/program_state.h"
#include "support/windows.h"

#include <QApplication>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTabBar>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>

namespace layouttest {

// A control's name as the messages give it: its object name and its index in a control array.
QString describe(const QWidget* w);

// One thing wrong with a text: where, and what.
struct Problem {
    QString window;
    QString page;
    const QWidget* control;
    QString text;
    QString problem; // "is cut", "reaches outside X", "is covered by X", "needs scroll arrows" ...
    QString detail;  // the sizes behind it, for the message only
    QString message() const;
};
// True when the window's design excuses the problem (a designed exception names it exactly).
bool excepted(const Problem& p);

// A control's text as drawn: the rectangle it takes in the control's coordinates and the
// rectangle the control gives it.
struct DrawnText {
    QString text;
    QRect needed;       // where the text is drawn (may reach outside `room`)
    QRect room;         // the area the control draws its text in
    QList<QRect> words; // the parts of `needed` with glyphs: a run of blanks may lie under a box
    // The control's own children are drawn over the text (a status bar's message under its
    // panels); for other controls a child is part of the text's place.
    bool childrenCover = false;
};
// A text box's text: drawn in its contents less its text margins and two pixels each side, one
// line centred in its height; wider than that room it scrolls, and its start or end is cut.
std::optional<DrawnText> lineEditText(const QLineEdit* e);

// The problems of the window that no designed exception excuses, one message a line.
QStringList unexcusedProblems(QWidget* window, const QString& name, const QString& page = QString());
void expectFits(QWidget* window, const QString& name, const QString& page = QString());
// Shows the window and checks it on each page of its tab strip, chosen as a click chooses it.
void expectEveryPageFits(QWidget& window, QTabBar* tabs, const QString& name);

// Every layout test starts with the port closed and puts every window back afterwards.
class Layout : public ::testing::Test {
  protected:
    Layout() { host.port.setPortOpen(false); }
    ~Layout() override {
        unloadInjScale();
        unloadEveryWindow();
        mapColl.clear();
    }

    ProgramStateGuard programState;
    FakeHost host;
    ScriptedPrompts prompts;
    FastPacer pacer;
};

// The maps window as it is a second after it opened: its timer has filled the status bar's panels.
void tickStatusBar(frmMaps_V4& maps);

// The fuel map's axis editor with every box at its widest: each holds a breakpoint 0..65535,
// five digits at most.
std::unique_ptr<frmSectorChange> axisEditorAtItsWidest();

// The ink of a picture: its pixels that differ from its background (its commonest colour) by more
// than half the most any pixel differs. Dark text on a light cell and light text on a selected
// one give the same ink.
struct Ink {
    int width = 0, height = 0;
    std::vector<bool> bits;
};
Ink inkOf(const QImage& picture);

// A picture for people to look at, saved when VELKORA_SCREENSHOTS names a folder (and the picture
// has a name).
void keepScreenshot(const QImage& picture, const QString& name);
void keepScreenshot(QWidget& w, const QString& name);

// A window as a screen `screenWidth` pixels wide shows it: at the screen's left edge in a frame of
// 8 pixels a side, scrolled so that `target` shows, and where `target` lies on that screen.
struct OnScreen {
    QImage screen;
    QRect target;
    QRect visible; // the part of the screen the window shows its controls in
};
constexpr int screenFrame = 8;

OnScreen showOnScreen(QWidget& window, int screenWidth, QWidget* target, const QString& screenshot);

// How a cell that holds `text` may read: the text whole, in the cell's font or a smaller one
// still legible, or its start followed by an ellipsis, which no digit can be taken for.
constexpr int smallestLegiblePixels = 7;
QString ellipsis();

// A number's text with the system's decimal separator.
QString local(QString text);

// ---- What text boxes and number labels paint ----------------------------------------------------

bool looksLikeNumber(const QString& text);

// The edit field of a list or a spin box is part of that control.
bool ownEditField(const QLineEdit* box);

// What a text box or a label paints of its text, as its room inside its frame shows it; empty
// when it reads as its text or its marked start, else what is wrong. A box with the focus is
// read as painted: its selection's highlight is background, its cursor no character.
QString misreadControl(QWidget* control);

// Misread text boxes and number labels, each once however often it was judged.
class Misreadings {
  public:
    // Judges every text box of the window in view (no box has the focus) and every label in
    // view that shows a number.
    void judge(QWidget& window, const QString& where) {
        if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
        QApplication::processEvents();
        for (QLineEdit* box : window.findChildren<QLineEdit*>())
            if (box->isVisible() && !ownEditField(box)) judgeOne(box, where);
        for (QLabel* label : window.findChildren<QLabel*>())
            if (label->isVisible() && looksLikeNumber(label->text())) judgeOne(label, where);
    }
    // Judges the box that has the focus, as it shows with the focus.
    void judgeFocused(const QString& where) {
        QApplication::processEvents();
        auto* box = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        if (!box) {
            messages_ << where + QStringLiteral(": no text box has the focus");
            return;
        }
        judgeOne(box, where + QStringLiteral(", with the focus"));
    }
    void judgeOne(QWidget* control, const QString& where) {
        if (seen_.contains(control)) return;
        const QString wrong = misreadControl(control);
        if (wrong.isEmpty()) return;
        seen_.insert(control);
        messages_ << QStringLiteral("%1: %2 %3").arg(where, describe(control), wrong);
    }
    void expectNone() const {
        EXPECT_TRUE(messages_.isEmpty()) << messages_.mid(0, 12).join(QLatin1Char('\n')).toStdString()
                                         << "\n... " << messages_.size() << " controls";
    }
    const QStringList& messages() const { return messages_; }

  private:
    QSet<const QWidget*> seen_;
    QStringList messages_;
};

// Texts wider than most boxes: a 32-bit whole number at its widest, a channel's scale, a single
// in exponent form.
extern const QStringList wideNumbers;

// Puts text into every text box of the window in view that no read fills.
void fillUnboundBoxes(QWidget& window, const QString& text);

// One page of a window's tab strip (by its index), and on it each page of every inner tab strip,
// as clicks choose them; `visit` runs on each.
void pageAndInnerTabs(QWidget& window, QTabBar* tabs, int page,
                      const std::function<void(const QString&)>& visit);
// The same on every page of the strip.
void everyPageAndInnerTab(QWidget& window, QTabBar* tabs, const std::function<void(const QString&)>& visit);

// The answer to a read of `type` whose text is the widest a box with `tag` shows: the raw value
// times the scale in the tag, cut down to a multiple of the scale squared; without a tag the
// value's own text.
Value widestAnswer(int16_t type, const QString& tag, const QFont& font);

// An ECU whose every parameter holds, when it is first read, the value its box shows widest.
class WidestParameters {
  public:
    // Only the boxes on `page` get their widest value, the others 0 (finding the widest value of
    // every parameter takes a while).
    void onlyOn(const QWidget* page) { within_ = page; }
    // The simulated answers to what went out since the last call (a test pacer's event pump).
    void answer(MemorySerialPort& port) {
        for (const clsEEdata& read : pendingEEReads) {
            if (!read.obj || filled_.contains(read.offset)) continue;
            Value value(qint64(0));
            if (auto* box = qobject_cast<QLineEdit*>(read.obj.data());
                box && (!within_ || within_->isAncestorOf(box)))
                value = widestAnswer(read.parType, controlTag(box), box->font());
            ecu_.setEeprom(size_t(read.offset), encodeParamValue(value, read.parType, 0));
            filled_.insert(read.offset);
        }
        answerFromModel(ecu_, port);
    }

  private:
    ecusim::EcuModel ecu_;
    QPointer<const QWidget> within_;
    QSet<int> filled_;
};

} // namespace layouttest
