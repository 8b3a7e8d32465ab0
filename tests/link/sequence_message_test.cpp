// A message step of a sequence: reached between the requests around it, shown once the run has
// returned (a run never waits on the user), and not at all when the run is refused.
#include "link/params.h"
#include "link/protocol.h"
#include "link/sequence.h"
#include "platform/prompts.h"
#include "support/events.h"
#include "support/fake_host.h"
#include "support/memory_line.h"
#include "support/program_state.h"

#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

const PageParameter messageTable[] = {{300, parWord, parWord, "txtTest"}};
const PageStep readList[] = {readStep(0)};

// Answers each prompt by noting how many frames were on the line by then.
class CountingPrompts : public PromptResponder {
  public:
    explicit CountingPrompts(MemorySerialPort& port) : port_(port) { Prompts::setResponder(this); }
    ~CountingPrompts() override { Prompts::setResponder(nullptr); }
    PromptAnswer answer(const PromptRequest& request) override {
        seen.push_back({request.text, request.icon, takeSentFrames(port_).size()});
        return {};
    }
    struct Seen {
        QString text;
        MsgIcon icon;
        size_t framesBefore;
    };
    std::vector<Seen> seen;

  private:
    MemorySerialPort& port_;
};

class SequenceMessage : public ::testing::Test {
  protected:
    SequenceMessage() {
        host.port.setPortOpen(true);
        page.setObjectName("frmTestPage");
        box = new QLineEdit(&page);
        box->setObjectName("txtTest");
        bound = bindParameters(&page, messageTable);
        s.append(bound, readList);
        s.message("between", MsgIcon::Critical);
        s.append(bound, readList);
    }

    ProgramStateGuard state;
    FakeHost host;
    CountingPrompts prompts{host.port};
    QWidget page;
    QLineEdit* box = nullptr;
    std::vector<BoundParameter> bound;
    Sequence s;
};

TEST_F(SequenceMessage, IsShownOnceTheRunHasReturnedWithoutStallingIt) {
    EXPECT_EQ(runSequence(s), sequenceDone);
    EXPECT_TRUE(prompts.seen.empty()) << "shown inside the run";
    EXPECT_TRUE(runQueuedPrompts()); // what the event loop shows once the transfer has returned
    ASSERT_EQ(prompts.seen.size(), 1u);
    EXPECT_EQ(prompts.seen[0].text, "between");
    EXPECT_EQ(prompts.seen[0].icon, MsgIcon::Critical);
    EXPECT_EQ(prompts.seen[0].framesBefore, 2u) << "the requests on both sides went out first";
    EXPECT_TRUE(takeSentFrames(host.port).empty());
}

TEST_F(SequenceMessage, IsNotShownWhenTheRunIsRefused) {
    host.port.setPortOpen(false);
    EXPECT_NE(runSequence(s), sequenceDone);
    {
        host.port.setPortOpen(true);
        SequenceRun other;
        EXPECT_NE(runSequence(s), sequenceDone);
    }
    EXPECT_TRUE(prompts.seen.empty());
}

} // namespace
