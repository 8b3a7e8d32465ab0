// Every test program runs with a QApplication on the offscreen platform (or the one
// VELKORA_TEST_PLATFORM names: a desktop suite's X server) and a private program folder and
// configuration folder, so no test touches the user's own files, and in the program's own look,
// so every machine measures and draws text the same. A test in which a box
// would have waited on the user in the middle of a received frame's handling or a transfer (a
// question, input box or file dialog asked while a PromptHold held) fails.
//
// Every case has a time limit (VELKORA_TEST_TIME_LIMIT seconds, 300 by default): a case that
// hangs fails by it and the run goes on with the next case. When the limit has passed, the next
// pass of events (a box's or a dialog's modal loop, a transfer's pump) records the failure,
// naming the case, and closes every box, dialog and popup open, so that the loops waiting on them
// return; this goes on every second while the case runs. A case stuck where no events run (a
// loop that never pumps) cannot be ended so: a quarter of the limit later (at least two seconds)
// the program says which case it was and aborts.
#include "platform/programlook.h"
#include "platform/prompts.h"
#include "platform/userinput.h"

#include <QApplication>
#include <QMetaObject>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace {
class NoBoxWhileHeld : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { Prompts::takeAskedWhileHeld(); }
    void OnTestEnd(const ::testing::TestInfo&) override {
        const QStringList asked = Prompts::takeAskedWhileHeld();
        if (!asked.isEmpty())
            ADD_FAILURE() << "asked while a received frame was handled or a transfer ran: "
                          << asked.join(QStringLiteral(" | ")).toStdString();
    }
};

using Clock = std::chrono::steady_clock;

std::chrono::milliseconds timeLimit() {
    bool ok = false;
    const double seconds = qEnvironmentVariable("VELKORA_TEST_TIME_LIMIT").toDouble(&ok);
    if (ok && seconds > 0) return std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
    return std::chrono::seconds(300);
}

class CaseTimeLimit : public ::testing::EmptyTestEventListener {
  public:
    CaseTimeLimit()
        : limit_(timeLimit()),
          grace_(std::max<std::chrono::milliseconds>(limit_ / 4, std::chrono::seconds(2))) {}
    ~CaseTimeLimit() override { stop(); }

  private:
    void OnTestProgramStart(const ::testing::UnitTest&) override {
        watcher_ = std::thread([this] { watch(); });
    }
    void OnTestStart(const ::testing::TestInfo& info) override {
        const std::lock_guard lock(mutex_);
        ++generation_;
        running_ = true;
        failed_ = false;
        name_ = std::string(info.test_suite_name()) + "." + info.name();
        start_ = Clock::now();
        changed_.notify_all();
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        const std::lock_guard lock(mutex_);
        running_ = false;
        changed_.notify_all();
    }
    // Before the application goes: nothing is asked of its event loop afterwards.
    void OnTestProgramEnd(const ::testing::UnitTest&) override { stop(); }
    void stop() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
            changed_.notify_all();
        }
        if (watcher_.joinable()) watcher_.join();
    }

    // The watching thread: at the limit, and every second after it, asks the GUI thread to end
    // the case; past the limit and its grace, ends the program.
    void watch() {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            if (!running_) {
                changed_.wait(lock);
                continue;
            }
            const unsigned generation = generation_;
            const Clock::time_point soft = start_ + limit_;
            const Clock::time_point hard = soft + grace_;
            const Clock::time_point now = Clock::now();
            if (now >= hard) {
                std::fprintf(
                    stderr,
                    "\ntime limit: %s still runs %lld s after its limit of %lld s, where no "
                    "events run; the program ends\n",
                    name_.c_str(),
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(grace_).count()),
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(limit_).count()));
                std::fflush(stderr);
                std::fflush(stdout);
                std::abort();
            }
            if (now >= soft) {
                QMetaObject::invokeMethod(
                    qApp, [this, generation] { endCase(generation); }, Qt::QueuedConnection);
                changed_.wait_until(lock, std::min(hard, now + std::chrono::seconds(1)),
                                    [&] { return stopping_ || generation_ != generation || !running_; });
            } else {
                changed_.wait_until(lock, soft,
                                    [&] { return stopping_ || generation_ != generation || !running_; });
            }
        }
    }

    // On the GUI thread, in whatever loop runs there.
    void endCase(unsigned generation) {
        std::string name;
        bool first = false;
        {
            const std::lock_guard lock(mutex_);
            if (generation != generation_ || !running_) return; // that case has ended meanwhile
            first = !std::exchange(failed_, true);
            name = name_;
        }
        if (first)
            ADD_FAILURE() << "time limit: " << name << " still runs after "
                          << std::chrono::duration_cast<std::chrono::seconds>(limit_).count()
                          << " s; its boxes and dialogs are closed so that it ends";
        // What a hanging case may be waiting on: the menus and other popups, the toolkit's boxes
        // and the program's dialogs (as their Cancel or No), as the program's shut-down closes them.
        Prompts::closeOpenDialogs();
    }

    const std::chrono::milliseconds limit_;
    const std::chrono::milliseconds grace_;
    std::mutex mutex_;
    std::condition_variable changed_;
    unsigned generation_ = 0;
    bool running_ = false;
    bool failed_ = false;
    bool stopping_ = false;
    std::string name_;
    Clock::time_point start_;
    std::thread watcher_;
};
} // namespace

int main(int argc, char** argv) {
    // Offscreen, unless run on a desktop of its own (tests/desktop/on_desktop.sh names the platform).
    const QByteArray platform = qgetenv("VELKORA_TEST_PLATFORM");
    qputenv("QT_QPA_PLATFORM", platform.isEmpty() ? QByteArray("offscreen") : platform);
    QTemporaryDir home;
    qputenv("VELKORA_HOME", (home.path() + "/program").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    ProgramApplication app(argc, argv);
    applyProgramLook();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::TestEventListeners& listeners = ::testing::UnitTest::GetInstance()->listeners();
    listeners.Append(new NoBoxWhileHeld);
    listeners.Append(new CaseTimeLimit);
    return RUN_ALL_TESTS();
}
