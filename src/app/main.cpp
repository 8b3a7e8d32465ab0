#include "app/frmZorv2.h"
#include "app/selftest.h"
#include "app/startup.h"
#include "platform/comports.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QRegularExpression>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velkora Tuner"));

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
    parser.process(app);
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

    Main();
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
    return QApplication::exec();
}
