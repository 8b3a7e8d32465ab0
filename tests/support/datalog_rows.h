#pragma once
// Data-log lines as the main window's logger writes them: the time and live items 0 to 26,
// each in a cell of ten characters with nothing between, numbers in the system's format, CRLF.
#include "basic/numbers.h"
#include "data/globals.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cmath>

// One 280-character line (without its line end) of the given cell texts, column 0 first.
inline QByteArray writerLine(const QStringList& cells) {
    QString line;
    for (int c = 0; c <= 27; ++c) {
        LogCell cell;
        if (c < cells.size()) cell = cells[c];
        line += cell.text();
    }
    return line.toLatin1();
}

// A log of `rows` lines, `perSecond` lines a second from 12:00:00, whose values move the way a
// drive moves them: engine speed, manifold pressure with decimals, throttle, lambda and so on.
inline QByteArray writerLog(int rows, int perSecond) {
    QByteArray log;
    log.reserve(qsizetype(rows) * 282);
    for (int n = 0; n < rows; ++n) {
        const int second = n / perSecond;
        const QString time = QStringLiteral("%1:%2:%3")
                                 .arg(12 + second / 3600 % 12, 2, 10, QChar('0'))
                                 .arg(second / 60 % 60, 2, 10, QChar('0'))
                                 .arg(second % 60, 2, 10, QChar('0'));
        const double phase = n * 0.01;
        QStringList cells{time};
        cells << numberText(double(900 + (n * 37) % 6000))                     // RPM
              << numberText(80 + n % 20) << numberText(25 + n % 10)            // Twater, Tair
              << numberText(roundToDecimals(13.5 + std::sin(phase), 2))        // Voltage
              << numberText(roundToDecimals(1 + 0.8 * std::sin(phase * 3), 3)) // MAP
              << numberText((n * 3) % 101)                                     // Throttle
              << numberText(roundToDecimals(0.9 + 0.1 * std::cos(phase), 3))   // Lambda
              << numberText(roundToDecimals(2 + (n % 50) / 10.0, 1));          // InjTime
        for (int c = 9; c <= 27; ++c)
            cells << numberText((n + c * 7) % 250);
        log += writerLine(cells);
        log += "\r\n";
    }
    return log;
}
