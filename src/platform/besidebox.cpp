// The boxes the program opens by itself: beside the windows, where they are seen and answered by a
// click without lying over what the user works in.
#include "boxkeys.h"
#include "promptqueue.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>
#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

namespace {
// Between a box beside the windows and the window it keeps clear of, or the screen's edge.
constexpr int besideGap = 12;

// The frame the window manager puts around a box, as near as it is known before it shows.
QSize framedSize(QWidget* box) {
    box->adjustSize();
    const QSize inner = box->size();
    const QRect frame = box->frameGeometry();
    const QSize extra = frame.size() - box->geometry().size();
    const int title = box->style()->pixelMetric(QStyle::PM_TitleBarHeight);
    return inner + (extra.isValid() && !extra.isEmpty() ? extra : QSize(2 * 4, title + 4));
}

// The screen rectangles of what the user works in: the window, the widget being typed into in it
// (a cell's editor; its grid cell), and every other window of the program on the screen.
struct WorkArea {
    QRect window;
    QRect typing;
    std::vector<QRect> others;
    QScreen* screen = nullptr;
};

WorkArea workArea(const QWidget* box) {
    WorkArea area;
    QWidget* work = BoxKeys::workWindow();
    if (work) {
        area.window = work->frameGeometry();
        area.screen = work->screen();
        if (QWidget* focus = work->focusWidget(); focus && focus->isVisible())
            area.typing = QRect(focus->mapToGlobal(QPoint(0, 0)), focus->size());
    }
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != box && w != work && w->isVisible() && !BoxKeys::of(w) && w->windowType() != Qt::ToolTip &&
            w->windowType() != Qt::Popup)
            area.others.push_back(w->frameGeometry());
    if (!area.screen) area.screen = QGuiApplication::primaryScreen();
    return area;
}

// Where a box of size goes: where the screen has room clear of every window of the program
// (beside the one the user works in first), else clear of the window the user works in, else in
// the corner of the screen farthest from what is being typed into, clear of it.
QPoint besidePosition(const QSize& size, const WorkArea& area) {
    const QRect screen = area.screen ? area.screen->availableGeometry() : QRect(0, 0, 1024, 768);
    std::vector<QPoint> candidates;
    const auto around = [&](const QRect& w) {
        const int top =
            std::clamp(w.top(), screen.top(), std::max(screen.top(), screen.bottom() - size.height()));
        const int left =
            std::clamp(w.left(), screen.left(), std::max(screen.left(), screen.right() - size.width()));
        for (const QPoint at :
             {QPoint(w.right() + besideGap, top), QPoint(w.left() - besideGap - size.width(), top),
              QPoint(left, w.bottom() + besideGap), QPoint(left, w.top() - besideGap - size.height())})
            candidates.push_back(at);
    };
    if (area.window.isValid()) around(area.window);
    for (const QRect& w : area.others)
        around(w);
    const int right = screen.right() - besideGap - size.width(),
              bottom = screen.bottom() - besideGap - size.height();
    const int leftEdge = screen.left() + besideGap, topEdge = screen.top() + besideGap;
    const QPoint corners[] = {{right, bottom}, {right, topEdge}, {leftEdge, bottom}, {leftEdge, topEdge}};
    candidates.insert(candidates.end(), std::begin(corners), std::end(corners));
    const auto onScreen = [&](const QPoint& at) { return screen.contains(QRect(at, size)); };
    const auto clearOf = [&](const QPoint& at, const QRect& w) {
        return !w.isValid() || !QRect(at, size).intersects(w);
    };
    for (const QPoint& at : candidates)
        if (onScreen(at) && clearOf(at, area.window) &&
            std::all_of(area.others.begin(), area.others.end(),
                        [&](const QRect& w) { return clearOf(at, w); }))
            return at;
    for (const QPoint& at : candidates)
        if (onScreen(at) && clearOf(at, area.window)) return at;
    const QPoint typed = area.typing.isValid() ? area.typing.center() : screen.center();
    const QPoint* best = &corners[0];
    qint64 bestScore = -1;
    for (const QPoint& at : corners) {
        const QRect r(at, size);
        const qint64 dx = r.center().x() - typed.x(), dy = r.center().y() - typed.y();
        // Clear of the typing first, then as far from it as the screen allows.
        const qint64 score = (clearOf(at, area.typing) ? (qint64(1) << 40) : 0) + dx * dx + dy * dy;
        if (score > bestScore) {
            bestScore = score;
            best = &at;
        }
    }
    return *best;
}
} // namespace

namespace prompts {

void showBeside(QWidget* box) {
    box->setWindowModality(Qt::NonModal);
    box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box->setAttribute(Qt::WA_ShowWithoutActivating, true);
    if (!BoxKeys::of(box)) new BoxKeys(box, true);
    const QSize guessed = framedSize(box);
    box->move(besidePosition(guessed, workArea(box)));
    box->show();
    // A message box wraps its text and takes its size only as it shows: a long text's box is
    // placed again for the size it took.
    if (const QSize shown = framedSize(box); shown != guessed)
        box->move(besidePosition(shown, workArea(box)));
    box->raise();
}

void showBesideMessage(PromptRequest r) {
    Queue& q = queue();
    // Said while a modal window runs (the flasher), it is that window's: shown beside it, where
    // its modality does not block it.
    QMessageBox* box = newMessageBox(r, modalWindow());
    q.beside = box;
    q.besideRequest = std::move(r);
    QObject::connect(box, &QDialog::finished, box, [box] {
        Queue& q = queue();
        box->deleteLater();
        if (q.beside != box) return;
        const std::function<void()> answered = std::move(q.besideRequest.answered);
        q.beside = nullptr;
        q.besideRequest = {};
        if (answered) answered();
        scheduleHeldMessages();
    });
    showBeside(box);
}

void takeBackBesideMessage(bool keepAnswered) {
    Queue& q = queue();
    QMessageBox* box = q.beside;
    if (!box) return;
    q.beside = nullptr;
    PromptRequest r = std::exchange(q.besideRequest, {});
    if (!keepAnswered) r.answered = {};
    q.waiting.push_front(std::move(r));
    box->disconnect();
    box->hide();
    box->deleteLater();
}

void modalOpens() {
    if (!queue().beside) return;
    takeBackBesideMessage(true);
    updateWaitingSaid();
    // Beside a modal window it comes back as that window's own, once the window shows.
    scheduleHeldMessages();
}

} // namespace prompts

QWidget* Prompts::besideBox() {
    return prompts::queue().beside;
}
