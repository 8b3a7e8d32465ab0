#include "sequence.h"

#include "basic/datetext.h"
#include "basic/numbers.h"
#include "binding.h"
#include "compacket.h"
#include "data/globals.h"
#include "host.h"
#include "params.h"
#include "platform/controls.h"
#include "platform/errors.h"
#include "platform/pacer.h"
#include "platform/prompts.h"
#include "platform/serialport.h"
#include "protocol.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSet>
#include <QTabBar>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

namespace {
struct Starter {
    QPointer<QWidget> control;
    bool enabledBefore = true;
};

struct SequenceState {
    bool running = false;
    bool writing = false;                   // the running sequence writes to the ECU
    TransferStop stop = TransferStop::none; // why the running transfer must stop
    std::vector<Starter> starters;
    // Windows whose caption was made to say how a transfer stopped, and how it said why.
    struct StopCaption {
        QPointer<QWidget> window;
        QString why;
    };
    std::vector<StopCaption> stopCaptions;
};

// The dynamic property that holds a window's own caption.
constexpr char ownCaptionProperty[] = "ownCaption";

SequenceState& state() {
    static SequenceState s;
    return s;
}

// The control's own state: a button on a parked (disabled) page is itself still enabled, and must
// stay so once the page is shown again.
bool enabledItself(const QWidget* control) {
    return !control->testAttribute(Qt::WA_ForceDisabled);
}

void prune() {
    std::erase_if(state().starters, [](const Starter& s) { return !s.control; });
}
} // namespace

SequenceRun::SequenceRun(Kind kind) {
    SequenceState& s = state();
    if (s.running) return;
    s.running = true;
    s.writing = kind == Kind::writes;
    s.stop = TransferStop::none;
    held_ = true;
    // A transfer never waits on the user: what it reports is shown once it has ended.
    hold_.emplace();
    prune();
    for (Starter& starter : s.starters) {
        starter.enabledBefore = enabledItself(starter.control);
        starter.control->setEnabled(false);
    }
}

SequenceRun::~SequenceRun() {
    if (!held_) return;
    SequenceState& s = state();
    s.running = false;
    s.writing = false;
    s.stop = TransferStop::none;
    prune();
    for (Starter& starter : s.starters)
        starter.control->setEnabled(starter.enabledBefore);
    hold_.reset();
}

bool SequenceRun::running() {
    return state().running;
}

bool SequenceRun::writing() {
    return state().running && state().writing;
}

void stopTransfer(TransferStop why) {
    SequenceState& s = state();
    if (!s.running || why == TransferStop::none || s.stop != TransferStop::none) return;
    s.stop = why;
    if (why != TransferStop::lineLost) setHostCaption(transferStoppedText());
}

bool transferStopped() {
    return state().stop != TransferStop::none || !hostPortOpen();
}

QString transferStoppedText() {
    switch (state().stop) {
    case TransferStop::disconnect:
        return transferStoppedByDisconnectText;
    case TransferStop::programEnd:
        return transferStoppedByProgramEndText;
    default:
        return connectionLostText;
    }
}

QString transferStoppedAtText(const QString& where) {
    if (where.isEmpty()) return QStringLiteral("Transfer stopped: ") + transferStoppedText();
    return QStringLiteral("Transfer stopped at %1: %2").arg(where, transferStoppedText());
}

void setOwnCaption(QWidget* window, const QString& caption) {
    window->setProperty(ownCaptionProperty, caption);
    window->setWindowTitle(caption);
}

void showTransferStop(QWidget* window, const QString& text) {
    if (!window) return;
    window->setWindowTitle(text);
    noteTransferStopShown(window);
}

void noteTransferStopShown(QWidget* window) {
    if (!window) return;
    std::vector<SequenceState::StopCaption>& noted = state().stopCaptions;
    std::erase_if(noted,
                  [window](const SequenceState::StopCaption& c) { return !c.window || c.window == window; });
    noted.push_back({window, transferStoppedText()});
}

void connectionMade() {
    const std::vector<SequenceState::StopCaption> noted = std::exchange(state().stopCaptions, {});
    for (const SequenceState::StopCaption& c : noted) {
        if (!c.window) continue;
        const QVariant own = c.window->property(ownCaptionProperty);
        // A window shows its stop in its own words (the maps window names the map whose tab is
        // not shown), but always ends with why.
        if (own.isValid() && c.window->windowTitle().endsWith(c.why))
            c.window->setWindowTitle(own.toString());
    }
}

QString unconfirmedCellsText(int confirmed, int sent) {
    return QStringLiteral("ECU confirmed %1 of %2 cells, map not stored").arg(confirmed).arg(sent);
}

QString cellsConfirmedText(int confirmed, int cells, int unconfirmed) {
    QString text = QStringLiteral("ECU confirmed %1 of %2 cells").arg(confirmed).arg(cells);
    if (unconfirmed > 0) text += QStringLiteral("; %1 more sent, not confirmed").arg(unconfirmed);
    return text;
}

bool pumpTransfer(QObject* owner) {
    const QPointer<QObject> alive(owner);
    doEvents();
    return alive && !transferStopped();
}

bool pumpTransferOrSayWhy(QWidget* window) {
    const QPointer<QWidget> alive(window);
    if (pumpTransfer(window)) return true;
    showTransferStop(alive, transferStoppedText());
    return false;
}

void registerSequenceStarter(QWidget* control) {
    if (!control) return;
    unregisterSequenceStarter(control);
    SequenceState& s = state();
    s.starters.push_back({control, enabledItself(control)});
    if (s.running) control->setEnabled(false);
}

void unregisterSequenceStarter(QWidget* control) {
    prune();
    std::erase_if(state().starters, [control](const Starter& s) { return s.control == control; });
}

void resetSequences() {
    state() = {};
}

namespace {
DeferredRestarts* innermostDeferral = nullptr;
} // namespace

DeferredRestarts::DeferredRestarts() : outer_(innermostDeferral) {
    innermostDeferral = this;
}

DeferredRestarts::~DeferredRestarts() {
    innermostDeferral = outer_;
}

DeferredRestarts* DeferredRestarts::current() {
    return innermostDeferral;
}

void DeferredRestarts::add(int code) {
    if (std::find(codes_.begin(), codes_.end(), code) == codes_.end()) codes_.push_back(code);
}

void DeferredRestarts::send() {
    for (int code : codes_)
        sendComPacket(reqApplyGroup, {static_cast<uint8_t>(code), 0}, 2);
    codes_.clear();
}

// ---- Page descriptions ----------------------------------------------------------------------

void Sequence::append(std::span<const BoundParameter> parameters, std::span<const PageStep> steps,
                      QWidget* captionTarget) {
    ++operations_;
    extend(parameters, steps, captionTarget);
}

void Sequence::extend(std::span<const BoundParameter> parameters, std::span<const PageStep> steps,
                      QWidget* captionTarget) {
    if (operations_ == 0) ++operations_;
    const int operation = operations_;
    for (const PageStep& row : steps) {
        if (row.kind == StepKind::Caption) {
            caption(QString::fromLatin1(row.text), captionTarget, true);
            continue;
        }
        if (row.kind == StepKind::Answers) {
            readsAnswered(QString::fromLatin1(row.text), readsNotArrivedText, captionTarget);
            continue;
        }
        SequenceStep step;
        step.kind = row.kind;
        step.operation = operation;
        if (row.kind == StepKind::Read || row.kind == StepKind::Write) {
            checkSubscript(row.value, static_cast<long long>(parameters.size()) - 1);
            step.parameter = parameters[static_cast<size_t>(row.value)];
        } else {
            step.value = row.value;
        }
        steps_.push_back(step);
    }
}

void Sequence::caption(const QString& text, QWidget* target, bool withTime) {
    SequenceStep step;
    step.isCaption = true;
    step.caption = {text, withTime, target, target == nullptr};
    step.operation = operations_;
    steps_.push_back(step);
}

void Sequence::message(const QString& text, MsgIcon icon) {
    SequenceStep step;
    step.isMessage = true;
    step.caption.text = text;
    step.messageIcon = icon;
    step.operation = operations_;
    steps_.push_back(step);
}

void Sequence::readsAnswered(const QString& done, const QString& notArrived, QWidget* target) {
    SequenceStep step;
    step.kind = StepKind::Answers;
    step.caption = {done, true, target, target == nullptr};
    step.notArrivedText = notArrived;
    step.operation = operations_;
    steps_.push_back(step);
}

void Sequence::writesDone(const QString& done, QWidget* target) {
    SequenceStep step;
    step.kind = StepKind::Written;
    step.caption = {done, true, target, target == nullptr};
    step.operation = operations_;
    steps_.push_back(step);
}

QString writesSentText(const WritesSent& writes) {
    return QStringLiteral("Parameters written: %1 of %2").arg(writes.sent).arg(writes.of);
}

QString writesUnconfirmedText(const WritesSent& writes, bool lineLost) {
    return QStringLiteral(
               "Parameters sent: %1%2 of %3, none confirmed (the ECU acknowledges no parameter write)")
        .arg(lineLost ? QStringLiteral("up to ") : QString())
        .arg(writes.sent)
        .arg(writes.of);
}

QString writesNotAllText(const WritesSent& writes) {
    return writesSentText(writes) + QStringLiteral(". ");
}

void Sequence::endWithReadsAnswered(const QString& notArrived, QWidget* target) {
    for (auto step = steps_.rbegin(); step != steps_.rend(); ++step) {
        if (step->kind == StepKind::Answers) return;
        if (step->kind == StepKind::Read) {
            readsAnswered(QString(), notArrived, target);
            return;
        }
    }
}

void Sequence::append(const Sequence& other) {
    const int base = operations_;
    for (SequenceStep step : other.steps_) {
        step.operation += base;
        steps_.push_back(step);
    }
    operations_ += other.operations_;
    leftOut_ += other.leftOut_;
}

std::vector<BoundParameter> bindParameters(QWidget* page, std::span<const PageParameter> table) {
    std::vector<BoundParameter> out;
    QSet<QWidget*> controlsSeen;
    QSet<int16_t> offsetsSeen;
    const QList<QWidget*> children = page->findChildren<QWidget*>();
    for (const PageParameter& row : table) {
        const std::optional<int> index =
            row.index == outsideArray ? std::nullopt : std::optional<int>(row.index);
        QWidget* control = nullptr;
        for (QWidget* w : children)
            if (w->objectName() == QLatin1String(row.control) && controlIndex(w) == index) control = w;
        if (!control) throw subscriptOutOfRange();
        if (controlsSeen.contains(control) || offsetsSeen.contains(row.offset))
            throw ProgramError(10, QStringLiteral("This array is fixed or temporarily locked"));
        controlsSeen.insert(control);
        offsetsSeen.insert(row.offset);
        if (*row.tag) control->setProperty(controlTagProperty, QString::fromLatin1(row.tag));
        trackUserEdits(control);
        out.push_back({row.offset, row.readType, row.writeType, control});
    }
    return out;
}

QString controlDisplayName(const QWidget* control) {
    if (!control) return QString();
    const std::optional<int> index = controlIndex(control);
    return index ? QStringLiteral("%1(%2)").arg(control->objectName()).arg(*index) : control->objectName();
}

QString bindingWindowCaption(const QWidget* window) {
    if (!window) return QString();
    const QString title = window->windowTitle().simplified();
    return title.isEmpty() ? window->objectName() : title;
}

namespace {

// A label's text as the user reads it, its runs of blanks as one; empty for a label without text.
QString captionOf(const QObject* object) {
    const auto* label = qobject_cast<const QLabel*>(object);
    return label ? label->text().simplified() : QString();
}

// The title of a frame; empty for any other widget.
QString frameTitle(const QWidget* w) {
    const auto* frame = qobject_cast<const QGroupBox*>(w);
    return frame ? frame->title().simplified() : QString();
}

QRect placeIn(const QWidget* w, const QWidget* ancestor) {
    return QRect(w->mapTo(ancestor, QPoint(0, 0)), w->size());
}

// The controls and captions among holder's children that the user sees beside each other; a
// label without text is no part of the screen's wording.
std::vector<const QWidget*> shownChildren(const QWidget* holder) {
    std::vector<const QWidget*> out;
    for (const QObject* object : holder->children()) {
        const auto* w = qobject_cast<const QWidget*>(object);
        if (!w || w->isWindow() || w->isHidden()) continue;
        if (qobject_cast<const QLabel*>(w) && captionOf(w).isEmpty()) continue;
        out.push_back(w);
    }
    return out;
}

// Where a control's text starts: a caption aligned to the right starts short of its right edge.
int textLeft(const QWidget* w) {
    const auto* label = qobject_cast<const QLabel*>(w);
    if (!label || !(label->alignment() & Qt::AlignRight)) return w->x();
    return w->geometry().right() - label->fontMetrics().horizontalAdvance(label->text());
}

// The captions among holder's children left of control on its row: the run of them nearest to
// it, up to another control ("Missing tooth deg" after the box of "CRANK deg"), in reading order.
QStringList rowCaptions(const QWidget* control, const QWidget* holder) {
    const QRect place = placeIn(control, holder);
    const int row = place.center().y();
    std::vector<std::pair<int, const QWidget*>> left;
    for (const QWidget* w : shownChildren(holder)) {
        if (w == control || w->isAncestorOf(control)) continue;
        const QRect r = w->geometry();
        if (r.top() <= row && r.bottom() >= row && r.left() < place.left()) left.emplace_back(textLeft(w), w);
    }
    std::sort(left.begin(), left.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QStringList captions;
    for (const auto& [x, w] : left) {
        const QString caption = captionOf(w);
        if (!caption.isEmpty()) {
            captions.prepend(caption);
        } else if (!captions.isEmpty()) {
            break;
        }
    }
    return captions;
}

// The caption heading control's column: the nearest caption above it that is not itself the
// caption of a row; of two as near, the one further right. A control with captions on its row
// takes only one that starts where it starts ("500" over a boost setpoint of the row "Normal"),
// one without takes one that starts left of its end too (a table's title over its boxes).
QString columnCaption(const QWidget* control, bool rowCaptioned) {
    const std::vector<const QWidget*> siblings = shownChildren(control->parentWidget());
    const QRect place = control->geometry();
    const auto headsRow = [&](const QWidget* label) {
        const int row = label->geometry().center().y();
        return std::any_of(siblings.begin(), siblings.end(), [&](const QWidget* w) {
            const QRect r = w->geometry();
            return captionOf(w).isEmpty() && r.top() <= row && r.bottom() >= row &&
                   r.left() > label->geometry().left();
        });
    };
    const QWidget* best = nullptr;
    for (const QWidget* w : siblings) {
        const QRect r = w->geometry();
        constexpr int aligned = 2; // pixels
        const bool inColumn =
            rowCaptioned ? std::abs(r.left() - place.left()) <= aligned : r.left() <= place.right();
        if (captionOf(w).isEmpty() || r.bottom() > place.top() || !inColumn || headsRow(w)) continue;
        const QRect b = best ? best->geometry() : QRect();
        if (!best || r.bottom() > b.bottom() || (r.bottom() == b.bottom() && r.left() > b.left())) best = w;
    }
    return best ? captionOf(best) : QString();
}

// The properties showsUnderTab puts on a frame: its tab strip's name and its tab.
constexpr char tabStripProperty[] = "tabStrip";
constexpr char tabIndexProperty[] = "tabIndex";

// The frame within window (or window itself) holding control that a tab strip shows, and the
// caption of its tab; none when no tab strip shows one.
std::pair<const QWidget*, QString> tabOf(const QWidget* control, const QWidget* window) {
    for (const QWidget* w = control->parentWidget(); w && w != window; w = w->parentWidget()) {
        const QString strip = w->property(tabStripProperty).toString();
        if (strip.isEmpty()) continue;
        const int tab = w->property(tabIndexProperty).toInt();
        const QTabBar* bar = window ? window->findChild<QTabBar*>(strip) : nullptr;
        if (!bar) break;
        if (tab < bar->count()) return {w, bar->tabText(tab).simplified()};
        return {w, QStringLiteral("no tab, block %1").arg(tab + 1)};
    }
    return {nullptr, QString()};
}

} // namespace

void showsUnderTab(QWidget* frame, const QTabBar* strip, int tab) {
    frame->setProperty(tabStripProperty, strip->objectName());
    frame->setProperty(tabIndexProperty, tab);
}

QString controlCaption(const QWidget* control) {
    if (!control) return QString();
    const QWidget* window = bindingWindowOf(control);
    QStringList parts;
    const QWidget* titled = nullptr;
    for (const QWidget* w = control->parentWidget(); w && w != window; w = w->parentWidget()) {
        if (!frameTitle(w).isEmpty()) {
            titled = w;
            parts << frameTitle(w);
            break;
        }
    }
    // The tab comes before a frame inside the frame it shows, after a frame that holds its strip.
    if (const auto [tabbed, tab] = tabOf(control, window); tabbed) {
        if (titled && titled != tabbed && titled->isAncestorOf(tabbed))
            parts << tab;
        else
            parts.prepend(tab);
    }
    const qsizetype framed = parts.size();
    const auto* button = qobject_cast<const QAbstractButton*>(control);
    if (button && !button->text().simplified().isEmpty()) {
        // A check box is named by its own text.
        parts << button->text().simplified();
    } else {
        // A titled frame bounds the captions of its controls; a plain holder (the page of a tab,
        // a box drawn around a column of text boxes) does not.
        for (const QWidget* holder = control->parentWidget(); holder; holder = holder->parentWidget()) {
            const QStringList row = rowCaptions(control, holder);
            if (!row.isEmpty() || holder == window || !frameTitle(holder).isEmpty()) {
                parts << row;
                break;
            }
        }
        if (control->parentWidget()) parts << columnCaption(control, parts.size() > framed);
    }
    parts.removeAll(QString());
    parts.removeDuplicates();
    return parts.isEmpty() ? controlDisplayName(control) : parts.join(QStringLiteral(" / "));
}

QString skippedWritesText(int skipped, const QStringList& typedOver) {
    QString text = QStringLiteral("%1 parameter(s) not written: never read from the ECU (or its last read "
                                  "went unanswered), loaded from a file or edited, or empty.")
                       .arg(skipped);
    if (!typedOver.isEmpty())
        text += QStringLiteral("\r\nNo entry of the list chosen (the text typed is none of them): ") +
                typedOver.join(QStringLiteral(", "));
    return text;
}

namespace {

// The text a control shows, for the message that refuses a write.
QString shownValueText(const QWidget* control) {
    if (auto* box = qobject_cast<const QLineEdit*>(control)) return box->text();
    if (auto* combo = qobject_cast<const QComboBox*>(control)) return combo->currentText();
    if (auto* check = qobject_cast<const QCheckBox*>(control))
        return check->checkState() == Qt::Checked ? QStringLiteral("ticked") : QStringLiteral("clear");
    return QString();
}

void showCaption(const CaptionStep& caption) {
    const QString text = caption.withTime ? caption.text + timeOfDayText() : caption.text;
    if (caption.onMainWindow) {
        setHostCaption(text);
    } else if (!caption.target) {
        // Only a caption meant for the main window goes there; one whose window is gone is lost.
    } else if (auto* button = qobject_cast<QAbstractButton*>(caption.target.data())) {
        button->setText(text);
    } else {
        caption.target->setWindowTitle(text);
    }
}

// The bounded wait for the answers to reads into controls; how many of them still wait for
// their value afterwards, or were destroyed meanwhile (they never show one). A read dropped
// unanswered (after its retries) leaves its control painted as waiting too.
int awaitReadAnswers(const std::vector<QPointer<QWidget>>& controls) {
    auto ours = [&](const QWidget* control) {
        return control && std::find(controls.begin(), controls.end(), control) != controls.end();
    };
    awaitAnswers(
        [&] {
            return transferStopped() || std::none_of(pendingEEReads.begin(), pendingEEReads.end(),
                                                     [&](const clsEEdata& e) { return ours(e.obj); });
        },
        readAnswersWaitMs);
    return int(std::count_if(controls.begin(), controls.end(), [](const QPointer<QWidget>& control) {
        return !control || controlBackColor(control) == waitingColor;
    }));
}

} // namespace

int16_t runSequence(const Sequence& sequence, int* notArrived, WritesSent* writes) {
    if (notArrived) *notArrived = 0;
    const std::vector<SequenceStep>& steps = sequence.steps();
    WritesSent sent{0, sequence.leftOut() +
                           int(std::count_if(steps.begin(), steps.end(), [](const SequenceStep& step) {
                               return !step.isCaption && !step.isMessage && step.kind == StepKind::Write;
                           }))};
    if (writes) *writes = {0, sent.of};
    int skipped = 0;       // of the writes the run reached
    QStringList typedOver; // skipped selectors whose typed text is none of their entries
    bool stopped = false;
    {
        SequenceRun run(sent.of > 0 ? SequenceRun::Kind::writes : SequenceRun::Kind::reads);
        if (!run) {
            setHostCaption(sequenceBusyText);
            return 0;
        }
        if (!hostPortOpen()) {
            setHostCaption(notConnectedText);
            return 0;
        }

        // Every value is converted before the first byte goes out: a run either sends all its
        // values or none.
        std::vector<std::optional<std::vector<uint8_t>>> planned(steps.size());
        std::vector<bool> noEntry(steps.size());
        for (size_t i = 0; i < steps.size(); ++i) {
            const SequenceStep& step = steps[i];
            if (step.isCaption || step.kind != StepKind::Write) continue;
            QWidget* control = step.parameter.control;
            if (!control || !controlKnown(control)) continue;
            try {
                if (const std::optional<Value> value = controlWriteValue(control, step.parameter.writeType))
                    planned[i] = checkedParamBytes(*value, step.parameter.writeType, step.parameter.readType);
                else if (const auto* list = qobject_cast<const QComboBox*>(control))
                    noEntry[i] = list->isEditable() && !list->currentText().isEmpty();
            } catch (const std::exception& e) {
                const QWidget* page = bindingWindowOf(control);
                Prompts::message(QStringLiteral("Nothing was written. %1: %2 \"%3\" cannot be written (%4).")
                                     .arg(bindingWindowCaption(page), controlCaption(control),
                                          shownValueText(control), conversionProblemText(e)),
                                 MsgButtons::OK, MsgIcon::Exclamation);
                return 0;
            }
        }

        int operation = -1;
        int sentInGroup = 0;
        std::vector<int> restarts; // codes due after the last step
        // Where the run is, for the caption of a run the line stops: its last progress text and
        // the page of the last parameter it reached.
        QString progress;
        QPointer<QWidget> page;
        std::vector<QPointer<QWidget>> read; // the controls the run's reads went to, each once
        // Only the last wait for answers waits: the ones before it end parts of a longer run of
        // reads (a page's lists in the read-all) and show their caption as progress.
        size_t lastAnswers = steps.size();
        for (size_t i = 0; i < steps.size(); ++i)
            if (steps[i].kind == StepKind::Answers) lastAnswers = i;
        for (size_t i = 0; i <= steps.size(); ++i) {
            if (transferStopped()) {
                if (page) {
                    const QString where = progress.isEmpty()
                                              ? bindingWindowCaption(page)
                                              : progress + QStringLiteral(" (") + bindingWindowCaption(page) +
                                                    QStringLiteral(")");
                    showTransferStop(page->window(), transferStoppedAtText(where));
                }
                stopped = true;
                break;
            }
            if (i == steps.size()) break;
            const SequenceStep& step = steps[i];
            if (step.parameter.control) page = bindingWindowOf(step.parameter.control);
            if (step.isMessage) {
                Prompts::message(step.caption.text, MsgButtons::OK, step.messageIcon);
                continue;
            }
            if (step.isCaption) {
                showCaption(step.caption);
                if (!step.caption.withTime) progress = step.caption.text;
                continue;
            }
            if (step.operation != operation) {
                operation = step.operation;
                sentInGroup = 0;
            }
            switch (step.kind) {
            case StepKind::Read:
                // A control destroyed before its read counts as not arrived at the end.
                if (!step.parameter.control ||
                    std::find(read.begin(), read.end(), step.parameter.control) == read.end())
                    read.push_back(step.parameter.control);
                if (step.parameter.control)
                    readParam(step.parameter.offset, step.parameter.control, step.parameter.readType);
                break;
            case StepKind::Answers: {
                const int missing = i == lastAnswers ? awaitReadAnswers(read) : 0;
                if (transferStopped()) break; // the next step's check ends the run
                if (notArrived && i == lastAnswers) *notArrived = missing;
                CaptionStep caption = step.caption;
                if (missing > 0) caption.text = step.notArrivedText.arg(missing);
                if (!caption.text.isEmpty()) showCaption(caption);
                break;
            }
            case StepKind::Write:
                // A control destroyed meanwhile (its window closed) is no longer written.
                if (planned[i] && step.parameter.control) {
                    sendParamWriteOf(step.parameter.offset, *planned[i], step.parameter.readType,
                                     step.parameter.control);
                    ++sentInGroup;
                    ++sent.sent;
                    if (writes) *writes = sent;
                } else {
                    ++skipped;
                    if (noEntry[i] && step.parameter.control)
                        typedOver << controlCaption(step.parameter.control) + QStringLiteral(" \"") +
                                         shownValueText(step.parameter.control) + QStringLiteral("\"");
                }
                break;
            case StepKind::Sleep:
                sleepMs(step.value);
                break;
            case StepKind::Pump:
                doEvents();
                break;
            case StepKind::Group:
                if (sentInGroup > 0) sendComPacket(reqApplyGroup, {static_cast<uint8_t>(step.value), 0}, 2);
                sentInGroup = 0;
                break;
            case StepKind::Restart:
                if (sentInGroup > 0 &&
                    std::find(restarts.begin(), restarts.end(), step.value) == restarts.end())
                    restarts.push_back(step.value);
                sentInGroup = 0;
                break;
            case StepKind::Written: {
                // "DONE" only when every write went out.
                CaptionStep caption = step.caption;
                if (!sent.all()) caption.text = writesNotAllText(sent);
                showCaption(caption);
                break;
            }
            case StepKind::Caption: // appended as caption steps
                break;
            }
        }
        // A stopped run's codes are due all the same (the writes that ask for them went out),
        // but only its holder can say so: nothing goes out on a line that is gone.
        for (int code : restarts) {
            if (DeferredRestarts* later = DeferredRestarts::current())
                later->add(code);
            else if (!stopped)
                sendComPacket(reqApplyGroup, {static_cast<uint8_t>(code), 0}, 2);
        }
    }
    if (skipped > 0)
        Prompts::message(skippedWritesText(skipped, typedOver), MsgButtons::OK, MsgIcon::Information);
    return stopped ? sequenceStopped : sequenceDone;
}
