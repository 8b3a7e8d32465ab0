/*
 * Starts the program and picks one of three ways to run it. The command line is parsed and checked
 * first, and port mappings are registered before Main() runs, so a bad argument ends the process
 * with code 2 before that. After Main(), a bench run or a connection self-test works on the
 * frmZorv2 instance, prints a report and returns 0 or 1. Without either option, control passes to
 * runProgram(), whose result becomes the exit code.
 */
#include "app/benchconnect.h"
#include "app/frmZorv2.h"
#include "app/selftest.h"
#include "app/startup.h"
#include "platform/comports.h"
#include "platform/programlook.h"
#include "platform/userinput.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QRegularExpression>
#include <cstdio>

int main(int argc, char** argv) {
    ProgramApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velkora Tuner"));
    applyProgramLook();

    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption portMap(QStringLiteral("port-map"),
                               QStringLiteral("Use DEVICE as COMn for this run, e.g. COM1=/dev/pts/5."),
                               QStringLiteral("COMn=DEVICE"));
    parser.addOption(portMap);
    QCommandLineOption selfTest(
        QStringLiteral("self-test-connect"),
        QStringLiteral("Connect to COM1 at 115200 baud, wait for live records, report and exit "
                       "(0 when they arrived)."));
    parser.addOption(selfTest);
    QCommandLineOption benchConnect(
        QStringLiteral("bench-connect"),
        QStringLiteral("Connect to COM1 at 115200 baud with the 10 ms poll, show live records for SECONDS, "
                       "report the records received and the polls sent, and exit (0 when connected). "
                       "Used by bench/xvfb_live.sh."),
        QStringLiteral("SECONDS"));
    parser.addOption(benchConnect);
    QCommandLineOption benchMaps(QStringLiteral("bench-maps"),
                                 QStringLiteral("With --bench-connect: open the maps window first."));
    parser.addOption(benchMaps);
    // For --help or an unknown option, process() ends the program itself, so the code below sees
    // only options declared above.
    parser.process(app);
    // COM1=/dev/pts/5 captures "1" and "/dev/pts/5". Lower-case com1= matches too, while COM=x
    // fails for want of a digit.
    static const QRegularExpression mapping(QStringLiteral("^COM([0-9]+)=(.+)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    for (const QString& m : parser.values(portMap)) {
        const auto match = mapping.match(m);
        if (!match.hasMatch()) {
            qCritical("--port-map takes COMn=DEVICE, not %s", qPrintable(m));
            return 2;
        }
        setRunPortMapping(match.captured(1).toInt(), match.captured(2));
    }

    // Zero stands for no bench run. As the check below refuses "0", "-3" and "5s", a positive
    // value is enough to select the bench later.
    int benchSeconds = 0;
    if (parser.isSet(benchConnect)) {
        bool ok = false;
        benchSeconds = parser.value(benchConnect).toInt(&ok);
        if (!ok || benchSeconds < 1) {
            qCritical("--bench-connect takes a whole number of seconds, not %s",
                      qPrintable(parser.value(benchConnect)));
            return 2;
        }
    }

    Main();
    // Tested before the self-test, so the bench wins when both options are given.
    if (benchSeconds > 0) {
        frmZorv2* window = frmZorv2::instance();
        const ConnectBenchResult result = runConnectBench(*window, benchSeconds, parser.isSet(benchMaps));
        std::printf("bench: %s\n", qPrintable(result.report));
        // Piped output is normally held in a buffer, so the report is pushed out before the window
        // is torn down.
        std::fflush(stdout);
        // Leave without the unload handler: a measuring run stores no settings.
        delete window;
        return result.connected ? 0 : 1;
    }
    if (parser.isSet(selfTest)) {
        frmZorv2* window = frmZorv2::instance();
        const ConnectSelfTestResult result = runConnectSelfTest(*window);
        std::printf("%s %s\n",
                    result.ok ? "self-test passed:" : "self-test FAILED:", qPrintable(result.report));
        std::fflush(stdout);
        // Leave without the unload handler: a check run stores no settings.
        delete window;
        return result.ok ? 0 : 1;
    }
    return runProgram();
}
