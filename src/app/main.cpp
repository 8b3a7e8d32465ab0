#include "frmZorv2.h"
#include "platform/comports.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QRegularExpression>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velkora Tuner"));

    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption portMap(QStringLiteral("port-map"),
                               QStringLiteral("Use DEVICE as COMn for this run, e.g. COM1=/dev/pts/5."),
                               QStringLiteral("COMn=DEVICE"));
    parser.addOption(portMap);
    parser.process(app);
    static const QRegularExpression mapping(QStringLiteral("^COM([0-9]+)=(.+)$"), QRegularExpression::CaseInsensitiveOption);
    for (const QString& m : parser.values(portMap)) {
        const auto match = mapping.match(m);
        if (!match.hasMatch()) {
            qCritical("--port-map takes COMn=DEVICE, not %s", qPrintable(m));
            return 2;
        }
        setRunPortMapping(match.captured(1).toInt(), match.captured(2));
    }

    frmZorv2 w;
    w.show();
    return QApplication::exec();
}
