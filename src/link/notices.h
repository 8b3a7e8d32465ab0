#pragma once
// The notices: what the program says at once in the main window's caption and on the maps
// window's status line, and keeps saying there until its own cause ends. Each cause has a notice
// of its own (two ECU texts, two notices), so that the end of one never takes another away.
//
// The main window's caption is shared: its ordinary text (the status line, setHostCaption) comes
// first, then every standing notice that text does not already say (captionWithNotices). A notice
// new on the board becomes the ordinary text at once; a later ordinary text takes its place
// there, and the notice is still said after it. A notice that ends takes the ordinary text that
// still says it back to the main window's own caption.
#include <QObject>
#include <QString>
#include <QStringList>

enum class NoticeCause {
    // A write of the data log failed: until logging is ticked again.
    dataLogStopped,
    // The serial line went: until the port is open again.
    lineLost,
    // The polls get no live record: until records come again.
    ecuSilent,
    // A text message of the ECU: until the user has closed its box.
    ecuText,
    // Messages the program said by itself wait for a modal box to close: until they can show.
    messagesWaiting,
    // Map cells whose last value sent the ECU did not acknowledge (one notice a map): until each
    // is sent again and acknowledged, or read back.
    cellsNotAcknowledged,
};

// Between the caption's ordinary text and a notice, and between two notices.
inline const QString noticeSeparator = QStringLiteral("  |  ");

// Tells the windows that show the notices that they changed.
class NoticeBoard : public QObject {
    Q_OBJECT
  public:
    static NoticeBoard& get();
  signals:
    void changed();

  private:
    NoticeBoard() = default;
};

// Says text for cause; which tells notices of one cause apart (an ECU text's own text). A notice
// not standing yet is put in the main window's caption at once; one that stands says text from
// now on, in the caption too where it still stands there.
// takeCaption false: a notice new on the board is said after the caption's ordinary text, which
// it leaves as it is (what it tells of is no news that the caption should lead with).
void sayNotice(NoticeCause cause, const QString& text, const QString& which = QString(),
               bool takeCaption = true);
// The cause has ended: its notice is said no more. Nothing when it does not stand.
void endNotice(NoticeCause cause, const QString& which = QString());
// Whether a notice of cause stands (any of them, for the ECU texts).
bool noticeStands(NoticeCause cause);
// The texts of the standing notices, in the order they were raised.
QStringList standingNotices();
// caption followed by every standing notice that it does not already say, each after
// noticeSeparator.
QString captionWithNotices(const QString& caption);
// An ECU text message: said at once as a notice ("14:05:09  ECU message: Low fuel pressure") and
// in a box, and the notice stands until the user has closed that box.
void sayEcuText(const QString& text);
QString ecuTextNotice(const QString& text);
// What the notice of a silent ECU says: "the ECU has not answered since 14:05:08", and, when
// values sent since then were not acknowledged, "; 3 value(s) typed since then not acknowledged"
// after it.
QString ecuSilentNotice(const QString& since, int unacknowledged);
// Start-up state (tests): no notice stands.
void resetNotices();
