// Every test program runs with a QApplication on the offscreen platform and a private
// program folder and configuration folder, so no test touches the user's own files, and in the
// program's own look, so every machine measures and draws text the same. A test in which a box
// would have waited on the user in the middle of a received frame's handling or a transfer (a
// question, input box or file dialog asked while a PromptHold held) fails.
#include "platform/programlook.h"
#include "platform/prompts.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("VELKORA_HOME", (home.path() + "/program").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    QApplication app(argc, argv);
    applyProgramLook();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new NoBoxWhileHeld);
    return RUN_ALL_TESTS();
}
