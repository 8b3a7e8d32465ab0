// The time limit every test case runs under (tests/support/test_main.cpp): this test program is
// started again with a limit of one second on cases that hang, which are skipped unless
// VELKORA_HANGING_CASE names how to hang. A case waiting in a box nobody answers fails by the
// limit, named, and the next case still runs; a case stuck where no events run ends the program,
// named.
#include <QCoreApplication>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

QString hanging() {
    return qEnvironmentVariable("VELKORA_HANGING_CASE");
}

TEST(HangingCase, WaitsInABoxNobodyAnswers) {
    if (hanging() != "box") GTEST_SKIP() << "run by CaseTimeLimit only";
    QMessageBox box(QMessageBox::Information, "Velkora Tuner", "nobody answers this");
    box.exec();
    SUCCEED() << "the box was closed";
}

TEST(HangingCase, RunsAfterTheOneThatHung) {
    if (hanging() != "box") GTEST_SKIP() << "run by CaseTimeLimit only";
    SUCCEED();
}

TEST(HangingCase, NeverLetsEventsRun) {
    if (hanging() != "busy") GTEST_SKIP() << "run by CaseTimeLimit only";
    for (;;)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

struct ChildRun {
    QString output; // standard output and error
    QProcess::ExitStatus status = QProcess::NormalExit;
    int exitCode = 0;
};

// This program, on the hanging cases, with the time limit of one second.
ChildRun runHanging(const QString& how) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VELKORA_HANGING_CASE", how);
    env.insert("VELKORA_TEST_TIME_LIMIT", "1");
    env.insert("ASAN_OPTIONS", "detect_leaks=0:handle_abort=0");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=HangingCase.*"});
    EXPECT_TRUE(child.waitForFinished(120000)) << "the child itself hung";
    return {QString::fromLocal8Bit(child.readAll()), child.exitStatus(), child.exitCode()};
}

TEST(CaseTimeLimit, ACaseWaitingInABoxFailsByTheLimitAndTheNextCaseRuns) {
    const ChildRun run = runHanging("box");
    EXPECT_EQ(run.status, QProcess::NormalExit) << run.output.toStdString();
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.output.contains("time limit: HangingCase.WaitsInABoxNobodyAnswers still runs after 1 s"))
        << run.output.toStdString();
    EXPECT_TRUE(run.output.contains("[  FAILED  ] HangingCase.WaitsInABoxNobodyAnswers ("))
        << run.output.toStdString();
    EXPECT_TRUE(run.output.contains("[       OK ] HangingCase.RunsAfterTheOneThatHung ("))
        << run.output.toStdString();
}

TEST(CaseTimeLimit, ACaseWhereNoEventsRunEndsTheProgramNamingIt) {
    const ChildRun run = runHanging("busy");
    EXPECT_EQ(run.status, QProcess::CrashExit) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains("time limit: HangingCase.NeverLetsEventsRun still runs"))
        << run.output.toStdString();
}

} // namespace
