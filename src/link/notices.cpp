/*
 * Keeps the list of standing notices and holds the main window's caption in step with it.
 * sayNotice adds or rewords an entry, endNotice removes it, and both emit changed when the list
 * did change. An ECU text stands as a notice until its message box is done.
 */
#include "notices.h"

#include "basic/datetext.h"
#include "host.h"
#include "platform/clock.h"
#include "platform/prompts.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Cause and which together are the key, with at most one entry per pair; text is also what gets
// searched for in the caption.
struct Notice {
    NoticeCause cause;
    QString which;
    QString text;
};

std::vector<Notice>& board() {
    static std::vector<Notice> notices;
    return notices;
}

std::vector<Notice>::iterator find(NoticeCause cause, const QString& which) {
    return std::find_if(board().begin(), board().end(),
                        [&](const Notice& n) { return n.cause == cause && n.which == which; });
}

} // namespace

NoticeBoard& NoticeBoard::get() {
    // Never deleted, so it outlives every callback that uses it as context, even at program exit.
    static NoticeBoard* notices = new NoticeBoard;
    return *notices;
}

void sayNotice(NoticeCause cause, const QString& text, const QString& which, bool takeCaption) {
    const auto notice = find(cause, which);
    if (notice == board().end()) {
        board().push_back({cause, which, text});
        if (takeCaption) setHostCaption(text);
    } else {
        // Repeating the same text sends no signal. A new text replaces the old one inside the
        // caption and leaves the words around it alone; takeCaption matters only for a new notice.
        if (notice->text == text) return;
        const QString said = std::exchange(notice->text, text);
        if (LinkHost* host = linkHost()) {
            QString caption = host->statusCaption();
            if (caption.contains(said)) host->setStatusCaption(caption.replace(said, text));
        }
    }
    emit NoticeBoard::get().changed();
}

void endNotice(NoticeCause cause, const QString& which) {
    const auto notice = find(cause, which);
    if (notice == board().end()) return;
    // Copied first, because erase destroys the entry and the caption test still needs its text.
    const QString said = notice->text;
    board().erase(notice);
    // The caption that still says it would say what no longer holds.
    if (LinkHost* host = linkHost(); host && host->statusCaption().contains(said))
        host->setStatusCaption(mainWindowCaption);
    emit NoticeBoard::get().changed();
}

bool noticeStands(NoticeCause cause) {
    return std::any_of(board().begin(), board().end(), [&](const Notice& n) { return n.cause == cause; });
}

QStringList standingNotices() {
    QStringList texts;
    for (const Notice& n : board())
        texts << n.text;
    return texts;
}

QString captionWithNotices(const QString& caption) {
    QString shown = caption;
    // Tests the caption as passed in, not the growing result, so one notice's text cannot hide
    // another's.
    for (const Notice& n : board())
        if (!caption.contains(n.text)) shown += noticeSeparator + n.text;
    return shown;
}

QString ecuTextNotice(const QString& text) {
    // A zero byte in the text is no character the caption can show.
    QString shown = text;
    shown.remove(QChar(0));
    return systemTimeText(currentDateTime().time()) + QStringLiteral("  ECU message: ") + shown.trimmed();
}

void sayEcuText(const QString& text) {
    // The raw text is the key, so the same message arriving again updates the time in its notice
    // instead of adding a second one.
    sayNotice(NoticeCause::ecuText, ecuTextNotice(text), text);
    Prompts::messageThen(text, MsgIcon::None, &NoticeBoard::get(),
                         [text] { endNotice(NoticeCause::ecuText, text); });
}

QString ecuSilentNotice(const QString& since, int unacknowledged) {
    QString text = QStringLiteral("the ECU has not answered since ") + since;
    if (unacknowledged > 0)
        text += QStringLiteral("; %1 value(s) typed since then not acknowledged").arg(unacknowledged);
    return text;
}

void resetNotices() {
    board().clear();
    emit NoticeBoard::get().changed();
}
