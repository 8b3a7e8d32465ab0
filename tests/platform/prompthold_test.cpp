// Boxes held back while a received frame is handled or a transfer runs: a message waits until
// the last hold has ended and its event has returned, is shown once, and a box never opens inside
// another, held or shown at once; a question that cannot wait is marked; a handler that waited to
// ask runs outside every box, so its window shows the boxes raised while it is open; a question
// asked without waiting is answered in a later pass of events. What a scripted user has seen is a
// plain record: looking at it shows nothing, the event loop does.
#include "platform/prompts.h"
#include "support/events.h"
#include "support/program_state.h"
#include "support/prompt_texts.h"
#include "support/slow_user.h"

#include <QCoreApplication>
#include <QObject>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <utility>

namespace {

class PromptHoldTest : public ::testing::Test {
  protected:
    ProgramStateGuard state;
};

TEST_F(PromptHoldTest, AMessageWaitsForTheLastHoldAndItsEventToReturn) {
    SlowUser user;
    {
        const PromptHold outer;
        {
            const PromptHold inner;
            EXPECT_EQ(Prompts::message("Error saveLogData: disk full"), MsgAnswer::OK);
            Prompts::message("Error saveLogData: disk full"); // the same fault again: kept once
        }
        QCoreApplication::processEvents(); // the outer hold still holds
        EXPECT_TRUE(user.seen.empty());
        Prompts::message("second");
    }
    EXPECT_EQ(Prompts::heldMessages(), 2) << "shown before the event that held it returned";
    QCoreApplication::processEvents();
    EXPECT_EQ(Prompts::heldMessages(), 0);
    EXPECT_EQ(user.takeMessages(), (QStringList{"Error saveLogData: disk full", "second"}));
    EXPECT_EQ(user.deepest, 1);
}

// A message raised once the hold has ended, while one held under it still waits for the event
// loop to show it, does not jump ahead of it.
TEST_F(PromptHoldTest, AMessageRaisedWhileOthersWaitComesAfterThem) {
    ScriptedPrompts user;
    {
        const PromptHold record;
        Prompts::message("A");
    }
    ASSERT_EQ(Prompts::heldMessages(), 1);
    Prompts::message("B");
    EXPECT_TRUE(user.seen.empty()) << "shown before the one waiting";
    EXPECT_TRUE(runQueuedPrompts());
    EXPECT_EQ(user.takeMessages(), (QStringList{"A", "B"}));
    EXPECT_EQ(Prompts::heldMessages(), 0);
}

TEST_F(PromptHoldTest, ABoxOpenWhileFramesComeOpensNoOtherInsideIt) {
    SlowUser user;
    // Every pass of events while a box is open handles one more record that reports a fault.
    int records = 0;
    user.whileOpen = [&] {
        if (++records > 5) return;
        QTimer::singleShot(0, [&] {
            const PromptHold record;
            Prompts::message(QString("fault %1").arg(records));
        });
    };
    {
        const PromptHold record;
        Prompts::message("fault 0");
    }
    runEventsFor(50);
    EXPECT_EQ(user.deepest, 1);
    EXPECT_EQ(user.takeMessages().size(), 6);
}

TEST_F(PromptHoldTest, LookingAtWhatTheUserSawShowsNothing) {
    ScriptedPrompts user;
    {
        const PromptHold record;
        Prompts::message("held");
    }
    EXPECT_TRUE(user.seen.empty());
    EXPECT_TRUE(user.takeMessages().isEmpty());
    EXPECT_EQ(Prompts::heldMessages(), 1) << "looking showed it";
    EXPECT_TRUE(runQueuedPrompts());
    EXPECT_EQ(user.takeMessages(), QStringList{"held"});
}

// The "Save All" question is open while records come, and one of them fails to be logged: its
// box waits until the question is answered, and never opens inside it.
TEST_F(PromptHoldTest, AMessageHeldWhileAQuestionIsOpenWaitsUntilItIsAnswered) {
    SlowUser user;
    user.pushButton(MsgAnswer::No);
    bool recorded = false;
    user.whileOpen = [&] {
        if (std::exchange(recorded, true)) return;
        QTimer::singleShot(0, [] {
            const PromptHold record;
            Prompts::message("Error saveLogData: disk full");
        });
        runEventsFor(30); // the user reads the question
        EXPECT_EQ(Prompts::heldMessages(), 1);
    };
    EXPECT_EQ(Prompts::message("Sure?", MsgButtons::YesNo), MsgAnswer::No);
    EXPECT_EQ(promptTexts(user), QStringList{"Sure?"}) << "shown before the question was answered";
    EXPECT_TRUE(runQueuedPrompts());
    EXPECT_EQ(promptTexts(user), (QStringList{"Sure?", "Error saveLogData: disk full"}));
    EXPECT_EQ(user.deepest, 1) << "a box opened inside the question";
}

// A message with only OK, raised at once while a box is open (a timer's, under the box's loop),
// waits for it too.
TEST_F(PromptHoldTest, AMessageRaisedWhileABoxIsOpenComesAfterIt) {
    SlowUser user;
    bool raised = false;
    user.whileOpen = [&] {
        if (std::exchange(raised, true)) return;
        EXPECT_EQ(Prompts::message("second"), MsgAnswer::OK);
    };
    Prompts::message("first");
    EXPECT_EQ(promptTexts(user), QStringList{"first"});
    EXPECT_TRUE(runQueuedPrompts());
    EXPECT_EQ(promptTexts(user), (QStringList{"first", "second"}));
    EXPECT_EQ(user.deepest, 1);
}

// A handler that waited to ask opens a window with a loop of its own (the flasher): a box raised
// in the middle of a transfer in that window is shown once the transfer has returned, while the
// window is still open, not once it has closed.
TEST_F(PromptHoldTest, AWindowOpenedByAHandlerThatWaitedShowsTheBoxesRaisedWhileItIsOpen) {
    ScriptedPrompts user;
    QObject window;
    bool shownWhileOpen = false;
    int opened = 0;
    {
        const PromptHold record; // the click came while a received frame was handled
        EXPECT_TRUE(Prompts::askWhenNotHeld(&window, [&] {
            ++opened;
            {
                const PromptHold upload;
                Prompts::message("Error: DOT Timeout");
            }
            // The window's own loop, until the user has seen the box (or gives up).
            shownWhileOpen = waitForEvents([&] { return !user.seen.empty(); }, 2000);
        }));
    }
    EXPECT_TRUE(runQueuedPrompts());
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(shownWhileOpen) << "held until the window closed";
    EXPECT_EQ(promptTexts(user), QStringList{"Error: DOT Timeout"});
}

TEST_F(PromptHoldTest, AQuestionInsideAHoldIsAskedAndMarked) {
    ScriptedPrompts user;
    user.pushButton(MsgAnswer::No);
    {
        const PromptHold hold;
        EXPECT_EQ(Prompts::message("Sure?", MsgButtons::YesNo), MsgAnswer::No);
    }
    Prompts::message("Later?", MsgButtons::YesNo);
    ASSERT_EQ(user.seen.size(), 2u);
    EXPECT_TRUE(user.seen[0].whileHeld);
    EXPECT_FALSE(user.seen[1].whileHeld);
    // What every test checks at its end: here it is the point.
    EXPECT_EQ(Prompts::takeAskedWhileHeld(), QStringList{"Sure?"});
}

TEST_F(PromptHoldTest, AHandlerThatAsksWaitsForTheLastHold) {
    ScriptedPrompts user;
    QObject window;
    int asked = 0;
    const std::function<void()> ask = [&] {
        ++asked;
        Prompts::message("Sure?", MsgButtons::YesNo);
    };
    EXPECT_FALSE(Prompts::askWhenNotHeld(&window, ask)) << "nothing holds: the caller asks";
    {
        const PromptHold transfer;
        EXPECT_TRUE(Prompts::askWhenNotHeld(&window, ask));
        Prompts::message("refused");
        QCoreApplication::processEvents();
        EXPECT_EQ(asked, 0);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(promptTexts(user), (QStringList{"refused", "Sure?"})) << "the messages held come first";
    ASSERT_FALSE(user.seen.empty());
    EXPECT_FALSE(user.seen.back().whileHeld);

    // The window that asked is gone once nothing holds: nothing is asked.
    auto gone = std::make_unique<QObject>();
    {
        const PromptHold transfer;
        EXPECT_TRUE(Prompts::askWhenNotHeld(gone.get(), ask));
        gone.reset();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, 1);
}

TEST_F(PromptHoldTest, AQuestionAskedWithoutWaitingIsAnsweredInALaterPass) {
    ScriptedPrompts user;
    user.pushButton(MsgAnswer::No);
    user.pushButton(MsgAnswer::Yes);
    std::optional<MsgAnswer> answer;
    auto context = std::make_unique<QObject>();
    {
        const PromptHold transfer; // asked in the middle of a transfer: the transfer goes on
        Prompts::askWithoutWaiting("Close?", MsgButtons::YesNo, MsgIcon::Question, context.get(),
                                   [&](MsgAnswer a) { answer = a; });
    }
    EXPECT_FALSE(answer);
    QCoreApplication::processEvents();
    EXPECT_EQ(answer, MsgAnswer::No);
    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_FALSE(user.seen[0].whileHeld);

    // The window that asked is gone before the answer: nobody is called.
    answer.reset();
    Prompts::askWithoutWaiting("Close?", MsgButtons::YesNo, MsgIcon::Question, context.get(),
                               [&](MsgAnswer a) { answer = a; });
    context.reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(answer);
}

} // namespace
