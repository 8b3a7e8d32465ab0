// The maps window's status line on a screen 1024 x 768 pixels with a 40-pixel panel, where the
// window fills the screen: the refusal of typing and every notice standing are read from the
// painted pixels, each whole and in view once the window is scrolled down to its status line, and
// the rest of the window still fits around them.
#include "layout_support.h"

#include "basic/datetext.h"
#include "link/notices.h"
#include "maps/frmBaseMap2.h"
#include "maps/mapeditorparts.h"
#include "platform/screenfit.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTextLayout>
#include <QTime>
#include <cmath>

namespace {

using namespace layouttest;

class StatusLineLayout : public Layout {};

// The screen windows are fitted to while it lives.
class ScreenStandIn {
  public:
    explicit ScreenStandIn(QSize size) : before_(setAvailableScreenSize(size)) {}
    ~ScreenStandIn() { setAvailableScreenSize(before_); }
    ScreenStandIn(const ScreenStandIn&) = delete;
    ScreenStandIn& operator=(const ScreenStandIn&) = delete;

  private:
    std::optional<QSize> before_;
};

// The box a label paints the last character of `part` of its plain text in, in the label's
// coordinates: its text laid out as the label lays it out (word-wrapped at its width where it
// wraps, the lines one under the other, the block placed by the label's alignment).
std::optional<QRect> lastCharacterBox(const QLabel* label, const QString& part) {
    const QString text = label->text();
    const qsizetype at = text.indexOf(part);
    if (part.isEmpty() || at < 0) return std::nullopt;
    const int last = int(at + part.size() - 1);
    const QRect room = label->contentsRect();
    QTextLayout layout(text, label->font());
    QTextOption option;
    option.setWrapMode(label->wordWrap() ? QTextOption::WordWrap : QTextOption::ManualWrap);
    layout.setTextOption(option);
    const qreal leading = QFontMetricsF(label->font()).leading();
    qreal height = 0;
    qreal width = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(label->wordWrap() ? room.width() : 1e6);
        height = std::ceil(height + leading);
        line.setPosition(QPointF(0, height));
        height += line.height();
        width = std::max(width, line.naturalTextWidth());
    }
    layout.endLayout();
    const QRect block = QStyle::alignedRect(Qt::LeftToRight, label->alignment(),
                                            QSize(int(std::ceil(width)), int(std::ceil(height))), room);
    const QTextLine line = layout.lineForTextPosition(last);
    const qreal from = line.cursorToX(last), to = line.cursorToX(last + 1);
    return QRectF(block.left() + from, block.top() + line.y(), to - from, line.height()).toAlignedRect();
}

struct StatusText {
    const char* what;
    const QLabel* label;
    QString text;
};

// Each text read from the window as it is painted, scrolled down to its status line as the user
// scrolls it (the window opens scrolled to its left edge): the label holds it whole on its lines,
// the end of it lies in the label and in the part of the window on the screen, and there it is
// painted.
void expectReadWhole(frmMaps_V4& maps, const std::vector<StatusText>& texts, const QString& screenshot) {
    QApplication::processEvents();
    const QWidget* viewport = &maps;
    if (auto* area = maps.findChild<QScrollArea*>()) {
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        viewport = area->viewport();
    }
    QApplication::processEvents();
    const QImage shot = maps.grab().toImage();
    keepScreenshot(shot, screenshot);
    const QRect visible = QRect(viewport->mapTo(&maps, QPoint(0, 0)), viewport->size()) & shot.rect();
    for (const StatusText& t : texts) {
        SCOPED_TRACE(std::string(t.what) + ": " + t.text.toStdString());
        ASSERT_TRUE(t.label->isVisible());
        const QRect room = t.label->contentsRect();
        const int flags = int(t.label->alignment()) | (t.label->wordWrap() ? Qt::TextWordWrap : 0);
        const QRect needed = t.label->fontMetrics().boundingRect(room, flags, t.label->text());
        EXPECT_TRUE(room.contains(needed))
            << "its label is too small: the text needs " << needed.width() << " x " << needed.height()
            << ", the label gives " << room.width() << " x " << room.height();
        const std::optional<QRect> end = lastCharacterBox(t.label, t.text);
        ASSERT_TRUE(end) << "not in its label: " << t.label->text().toStdString();
        EXPECT_TRUE(room.contains(*end)) << "its end lies outside its label, at " << end->left() << ","
                                         << end->top() << " of " << room.width() << " x " << room.height();
        const QRect onWindow(t.label->mapTo(&maps, end->topLeft()), end->size());
        if (!visible.contains(onWindow)) {
            ADD_FAILURE() << "its end lies outside what the window shows, at " << onWindow.left() << ","
                          << onWindow.top() << "; the window shows " << visible.left() << ".."
                          << visible.right() << " x " << visible.top() << ".." << visible.bottom();
            continue;
        }
        // The ink of the label as painted, in the box of the text's last character.
        const QRect labelOnWindow = QRect(t.label->mapTo(&maps, QPoint(0, 0)), t.label->size()) & visible;
        const Ink ink = inkOf(shot.copy(labelOnWindow));
        const QRect box = onWindow.translated(-labelOnWindow.topLeft());
        bool painted = false;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                painted = painted || ink.bits[size_t(y * ink.width + x)];
        EXPECT_TRUE(painted) << "nothing is painted where its last character belongs";
    }
}

// The texts as the program says them: an ECU text, a silent ECU, the line lost, the data log
// stopped, and a refusal of typing.
QString ecuSilence(int unacknowledged) {
    return ecuSilentNotice(systemTimeText(QTime(22, 14, 58)), unacknowledged);
}

struct StatusLineCase {
    const char* name;
    std::vector<QString> ecuTexts;
    bool silent;
    bool lineLostAndLogStopped;
    // The refusal of "+" (true) or of a text typed (false) during a read of "Ignition2 map".
    const char* typed;
};

TEST_F(StatusLineLayout, TheRefusalAndEveryNoticeAreReadWholeOnAScreen1024x768) {
    const StatusLineCase cases[] = {
        // As the window stood: the refusal cut to "its read or send wi", the silence to "since 22".
        {"an ECU text, the ECU silent, a refusal", {"Check engine"}, true, false, nullptr},
        // More than a line of notices, and a refusal longer than its line with what was typed; an
        // ECU text holding what would be markup shows its characters.
        {"every notice, two ECU texts, a long refusal",
         {"<b>Low oil</b> 2 bar", "Coolant temperature!"},
         true,
         true,
         "12345678901234567890123456789012345678901234567890123456789012345678901234567890"},
    };
    const ScreenStandIn screen(QSize(1024, 768 - 40));
    for (const StatusLineCase& c : cases) {
        SCOPED_TRACE(c.name);
        resetNotices();
        fMaps = new frmMaps_V4; // laid out for its screen as it is made
        fMaps->show();
        tickStatusBar(*fMaps);
        // The boxes of the ECU texts wait, and their notices stand.
        std::optional<PromptHold> hold(std::in_place);
        std::vector<StatusText> texts;
        for (const QString& text : c.ecuTexts) {
            sayEcuText(text);
            texts.push_back({"an ECU text", fMaps->lblNotice, ecuTextNotice(text)});
        }
        if (c.silent) {
            sayNotice(NoticeCause::ecuSilent, ecuSilence(20));
            texts.push_back({"the ECU silent", fMaps->lblNotice, ecuSilence(20)});
        }
        if (c.lineLostAndLogStopped) {
            const QString lost = systemTimeText(QTime(22, 15, 3)) +
                                 "  Error Connection lost: the device was removed while it was open";
            const QString log = systemTimeText(QTime(22, 15, 3)) +
                                "  logging stopped: the data log DATA_261228_2058.txt cannot be written "
                                "(No space left on device)";
            sayNotice(NoticeCause::lineLost, lost);
            sayNotice(NoticeCause::dataLogStopped, log);
            texts.push_back({"the line lost", fMaps->lblNotice, lost});
            texts.push_back({"the data log stopped", fMaps->lblNotice, log});
        }
        frmBaseMap2& map = *fMaps->fIgnMap2;
        const QString refused =
            c.typed ? "not changed to \"" + QString::fromLatin1(c.typed) + "\" at load 8000, 3200 rpm"
                    : QStringLiteral("not changed by \"+\" at load 7750 to 8000, 3100 to 3200 rpm");
        // The longest of the refusals: the one that stands once the read has ended.
        sayTypingRefused(map.MapName(), QRect(31, 31, 2, 2), refusedDuringTransferText(map, refused),
                         refusedAfterTransferText(map, refused));
        typingRefusalTransferEnded(map.MapName());
        texts.push_back({"the refusal", fMaps->lblRefused, refusedAfterTransferText(map, refused)});

        expectReadWhole(*fMaps, texts,
                        QStringLiteral("maps_status_line_1024_") + QString::number(&c - cases));
        // The window around them still fits: nothing cut, covered or reaching out of its place.
        expectFits(fMaps, QStringLiteral("maps window"));
        EXPECT_EQ(fMaps->StatusBar1->geometry().bottom(), windowContent(fMaps)->height() - 26)
            << "the bar keeps the layout's margin under it";

        hold.reset();
        delete fMaps.data();
    }
    resetNotices();
}

} // namespace
