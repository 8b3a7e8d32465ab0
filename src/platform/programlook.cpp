/*
 * Gives the application one widget style and default font: a Fusion proxy that changes only the
 * tab spacing, substitutes for the designs' font names, and the font programFont builds.
 */
#include "platform/programlook.h"

#include "platform/fittedtext.h"

#include <QApplication>
#include <QProxyStyle>
#include <QStyleFactory>

namespace {

// Fusion, the same on every desktop, with tabs as narrow and as low as the designs' tab strips.
class ProgramStyle : public QProxyStyle {
  public:
    ProgramStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        // Both metrics are totals over two sides: 2 * 5 = 10 pixels across, and 5 down, about 2.5
        // above and below.
        if (metric == PM_TabBarTabHSpace) return 2 * programTabPadding;
        if (metric == PM_TabBarTabVSpace) return programTabPadding;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

} // namespace

QFont programFont() {
    QFont f(QString::fromLatin1(programFontFamily));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(programFontPixels);
    return f;
}

void applyProgramLook() {
    // QApplication takes ownership of the style, so it is not deleted here.
    QApplication::setStyle(new ProgramStyle);
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QString::fromLatin1(programFontFamily));
    QFont::insertSubstitution(QStringLiteral("MS Serif"), QString::fromLatin1(programSerifFamily));
    QFont::insertSubstitution(QStringLiteral("Arial"), QString::fromLatin1(programFontFamily));
    QApplication::setFont(programFont());
    fitWideNumbers();
}
