// Questions that must not wait for their answer (asked while a write or a programming runs): the
// box opens without a modal loop of its own, and the asker hears of the answer later.
#include "promptqueue.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMessageBox>
#include <QTimer>

namespace {
// How often a question asked without waiting looks whether what it asks about still holds.
constexpr int questionCheckMs = 10;

// One question asked without waiting, from its asking until it is answered or taken back: what
// askWithoutWaiting returns and withdraw takes. Its box counts as open until then, not until the
// box is gone, so that what waits behind it is said at once.
class QuestionWithoutWaiting : public QObject {
  public:
    QuestionWithoutWaiting(PromptRequest request, QObject* context, std::function<void(MsgAnswer)> then,
                           std::function<bool()> stillAsked, std::function<void()> withdrawn)
        : QObject(QCoreApplication::instance()), request_(std::move(request)), context_(context),
          then_(std::move(then)), stillAsked_(std::move(stillAsked)), withdrawn_(std::move(withdrawn)) {
        // Nobody is left to answer for: the question goes with its asker.
        if (context) QObject::connect(context, &QObject::destroyed, this, [this] { end(); });
        if (stillAsked_) {
            auto* check = new QTimer(this);
            check->setInterval(questionCheckMs);
            QObject::connect(check, &QTimer::timeout, this, [this] {
                if (!stillHolds()) takeBack(true);
            });
            check->start();
        }
    }

    // A scripted answer comes as a user's would: in a later pass of events, unless the question
    // was taken back by then.
    void askScripted() {
        QTimer::singleShot(0, this, [this] {
            if (ended_) return;
            if (!stillHolds()) return takeBack(true);
            // The scripted user may run events while it answers, and the question be taken back
            // and deleted meanwhile: the user is shown a copy.
            const QPointer<QuestionWithoutWaiting> alive(this);
            const PromptRequest request = request_;
            const MsgAnswer a = prompts::showBox(request).button;
            if (alive) answered(a);
        });
    }

    void openBox(QMessageBox* box, bool byItself) {
        box_ = box;
        box->setAttribute(Qt::WA_DeleteOnClose);
        if (!byItself) prompts::modalOpens();
        // Open until it is answered or taken back: no held box opens over it meanwhile.
        ++prompts::queue().open;
        countedOpen_ = true;
        QObject::connect(box, &QObject::destroyed, this, [this] {
            box_ = nullptr;
            end();
        });
        QObject::connect(box, &QMessageBox::finished, this, [this, box](int result) {
            QAbstractButton* clicked = box->clickedButton();
            answered(prompts::answerOf(clicked ? static_cast<int>(box->standardButton(clicked)) : result));
        });
        if (byItself)
            prompts::showBeside(box);
        else
            box->open();
    }

    void answered(MsgAnswer a) {
        if (ended_) return;
        // What it asked about passed before the answer came: as if it had been taken back then.
        if (!stillHolds()) return takeBack(true);
        const bool askerLives = context_;
        std::function<void(MsgAnswer)> then = std::move(then_);
        end();
        if (askerLives) then(a);
    }

    // Unanswered: its box closes, its `then` never runs; the asker is told when tell holds, from
    // an event of its own, never inside what ended it (the asker's own call, the box's click,
    // where the asker could delete the box under itself). Posted before the box's end lets what
    // waited behind it be shown, so the asker still goes on first.
    void takeBack(bool tell) {
        if (ended_) return;
        if (tell && context_ && withdrawn_)
            prompts::postCall([context = context_, withdrawn = std::move(withdrawn_)] {
                if (context) withdrawn();
            });
        end();
    }

  private:
    // False once what it asks about has passed; a question whose asker is gone holds nothing.
    bool stillHolds() const { return context_ && (!stillAsked_ || stillAsked_()); }

    void end() {
        if (ended_) return;
        ended_ = true;
        if (box_) {
            box_->disconnect(this);
            box_->hide();
            box_->deleteLater();
        }
        if (std::exchange(countedOpen_, false)) prompts::boxClosed();
        // Deleted later: the scripted answer or the box's signal that ended it may still run.
        deleteLater();
    }

    const PromptRequest request_;
    const QPointer<QObject> context_;
    std::function<void(MsgAnswer)> then_;
    const std::function<bool()> stillAsked_;
    std::function<void()> withdrawn_;
    QPointer<QMessageBox> box_;
    bool countedOpen_ = false;
    bool ended_ = false;
};
} // namespace

QPointer<QObject> Prompts::askWithoutWaiting(const QString& text, MsgButtons buttons, MsgIcon icon,
                                             QObject* context, std::function<void(MsgAnswer)> then,
                                             std::function<bool()> stillAsked,
                                             std::function<void()> withdrawn) {
    PromptRequest r = prompts::messageRequest(text, buttons, icon, programTitle);
    if (Prompts::closing()) {
        // Nothing opens any more: the question gets the answer of a box closed unanswered.
        const QPointer<QObject> alive(context);
        QTimer::singleShot(0, QCoreApplication::instance(), [alive, buttons, then = std::move(then)] {
            if (alive) then(prompts::cancelAnswer(buttons));
        });
        return nullptr;
    }
    r.act = UserInput::currentAct();
    r.byItself = r.act == 0;
    auto* question =
        new QuestionWithoutWaiting(r, context, std::move(then), std::move(stillAsked), std::move(withdrawn));
    if (prompts::hasResponder())
        question->askScripted();
    else
        question->openBox(prompts::newMessageBox(r, r.byItself ? nullptr : prompts::userWindow()),
                          r.byItself);
    return question;
}

void Prompts::withdraw(QObject* question) {
    if (auto* q = dynamic_cast<QuestionWithoutWaiting*>(question)) q->takeBack(false);
}
