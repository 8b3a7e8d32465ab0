// A question asked without waiting about something that may pass before the user answers (a
// write, a programming): once it has passed, the question is taken back unanswered, its asker is
// told, and the answer it asked for never comes; what waited behind its box is said at once. A
// question taken back while a scripted user is still answering it is deleted later, and the
// answer finds it gone.
#include "platform/prompts.h"
#include "support/events.h"
#include "support/program_state.h"
#include "support/prompt_texts.h"
#include "support/shown_boxes.h"
#include "support/slow_user.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QObject>
#include <QPushButton>
#include <gtest/gtest.h>
#include <optional>

namespace {

const QString question = QStringLiteral("Programming is running. Close anyway?");

class WithdrawnQuestion : public ::testing::Test {
  protected:
    ProgramStateGuard state;
    QObject asker;
    bool running = true;
    std::optional<MsgAnswer> answer;
    int withdrawn = 0;

    QPointer<QObject> ask() {
        return Prompts::askWithoutWaiting(
            question, MsgButtons::YesNo, MsgIcon::Exclamation, &asker, [this](MsgAnswer a) { answer = a; },
            [this] { return running; }, [this] { ++withdrawn; });
    }
};

// The real box, open while what it asks about runs; a message raised meanwhile waits behind it.
// Once that has ended, the box goes without an answer, the asker is told once, and the message
// is shown.
TEST_F(WithdrawnQuestion, TheRealBoxIsTakenBackOnceItsReasonHasPassed) {
    const QPointer<QObject> asked = ask();
    ASSERT_TRUE(asked);
    const QPointer<QMessageBox> box = shownMessageBox(question);
    ASSERT_TRUE(box) << "the box did not open";
    ScriptedPrompts user; // the boxes from here on
    Prompts::message("Error: DOT Timeout");
    runEventsFor(50);
    EXPECT_TRUE(box && box->isVisible()) << "taken back while its reason holds";
    EXPECT_EQ(withdrawn, 0);
    EXPECT_TRUE(user.seen.empty()) << "a box opened over the question";

    running = false;
    EXPECT_TRUE(waitForEvents([&] { return withdrawn > 0; }, 2000)) << "the question was not taken back";
    EXPECT_TRUE(runQueuedPrompts());
    EXPECT_FALSE(box && box->isVisible());
    EXPECT_EQ(promptTexts(user), QStringList{"Error: DOT Timeout"});
    runEventsFor(30);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(answer) << "the answer of a question taken back came";
    EXPECT_EQ(withdrawn, 1);
    EXPECT_FALSE(asked) << "the question was not deleted";
    EXPECT_FALSE(box) << "the box was not deleted";
}

// The scripted user answers in the next pass of events; what the question asked about has ended
// before it: the user is never asked, and the asker is told instead of answered.
TEST_F(WithdrawnQuestion, AScriptedQuestionWhoseReasonPassedBeforeTheAnswerIsNotAsked) {
    ScriptedPrompts user;
    ask();
    running = false;
    EXPECT_TRUE(waitForEvents([&] { return withdrawn > 0; }, 2000));
    EXPECT_EQ(withdrawn, 1);
    EXPECT_FALSE(answer);
    EXPECT_TRUE(user.seen.empty());

    // While it still holds, the answer comes as the user gives it.
    running = true;
    user.pushButton(MsgAnswer::No);
    ask();
    QCoreApplication::processEvents();
    EXPECT_EQ(answer, MsgAnswer::No);
    EXPECT_EQ(withdrawn, 1);
}

// The user answers the real box after what it asked about has passed, before the check that would
// have taken it back: the answer counts for nothing, as if the box had been taken back then. The
// asker is told once, in an event of its own, not inside the box's click, whose box the asker
// could delete under it.
TEST_F(WithdrawnQuestion, ALateAnswerIsTakenAsTheQuestionTakenBack) {
    for (const MsgAnswer clicked : {MsgAnswer::Yes, MsgAnswer::No}) {
        SCOPED_TRACE(clicked == MsgAnswer::Yes ? "Yes" : "No");
        running = true;
        withdrawn = 0;
        answer.reset();
        ask();
        QMessageBox* box = shownMessageBox(question);
        ASSERT_TRUE(box);
        running = false;
        box->button(clicked == MsgAnswer::Yes ? QMessageBox::Yes : QMessageBox::No)->click();
        EXPECT_EQ(withdrawn, 0) << "the asker was told inside the box's click";
        EXPECT_TRUE(waitForEvents([&] { return withdrawn > 0; }, 2000));
        runEventsFor(30);
        EXPECT_FALSE(answer) << "the late answer came";
        EXPECT_EQ(withdrawn, 1);
    }
}

// The asker takes its question back itself (the close went on another way): it is not told, and
// no answer comes, from the real box or the scripted user.
TEST_F(WithdrawnQuestion, TakenBackByItsAskerNobodyIsCalled) {
    for (const bool real : {true, false}) {
        SCOPED_TRACE(real ? "real box" : "scripted");
        std::optional<ScriptedPrompts> user;
        if (!real) user.emplace();
        const QPointer<QObject> asked = ask();
        Prompts::withdraw(asked);
        runEventsFor(30);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(shownMessageBox(question));
        EXPECT_FALSE(asked);
        EXPECT_FALSE(answer);
        EXPECT_EQ(withdrawn, 0);
        if (user) EXPECT_TRUE(user->seen.empty());
    }
}

// A box answered is no longer open: the message waiting behind it is said at once, not after the
// box is deleted in a later pass of events.
TEST_F(WithdrawnQuestion, AnAnsweredBoxHoldsBackNothingBehindIt) {
    ask();
    QMessageBox* box = shownMessageBox(question);
    ASSERT_TRUE(box);
    ScriptedPrompts user;
    Prompts::message("Error: DOT Timeout");
    box->button(QMessageBox::Yes)->click();
    EXPECT_EQ(answer, MsgAnswer::Yes);
    Prompts::message("Firmware not written whole");
    EXPECT_TRUE(Prompts::sayHeldMessages());
    EXPECT_EQ(promptTexts(user), (QStringList{"Error: DOT Timeout", "Firmware not written whole"}));
}

// The user still has the question open for a pass of events when the asker takes it back: the
// answer finds the question gone, and nothing runs on the deleted question.
TEST_F(WithdrawnQuestion, TakenBackWhileTheScriptedUserAnswers) {
    SlowUser user;
    QPointer<QObject> asked;
    user.whileOpen = [&] {
        Prompts::withdraw(asked);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    asked = ask();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(promptTexts(user), QStringList{question});
    EXPECT_FALSE(answer);
    EXPECT_EQ(withdrawn, 0);
    EXPECT_FALSE(asked);
}

} // namespace
