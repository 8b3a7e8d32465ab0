#include "mainlayout.h"

#include <algorithm>

double ledSizeFor(double screenHeight) {
    return std::min(screenHeight / 45, 255.0);
}

MainLayout computeMainLayout(double screenHeight, const MainLayoutDesign& d) {
    MainLayout l;
    l.ledSize = ledSizeFor(screenHeight);

    // Warning LEDs, each label 300 twips right of its LED.
    for (int i = 0; i < ledCount; ++i)
        l.status2LedTop[size_t(i)] = i * (l.ledSize + 20) + d.status2LedTop;
    l.status2LedLeft = d.status2LedLeft;
    l.status2LabelLeft = d.status2LedLeft + 300;
    l.frameStatus2Height = l.status2LedTop[15] + 400;

    // Status LEDs.
    for (int i = 0; i < ledCount; ++i)
        l.ledTop[size_t(i)] = i * (l.ledSize + 20) + d.ledTop;
    l.ledLeft = d.ledLeft;
    l.ledLabelLeft = d.ledLeft + 300;
    l.frameLedsHeight = l.ledTop[15] + 400;

    // The value panel and the status-LED column end level: the taller one sets both.
    const float t = static_cast<float>(d.lblValue12Top + 400);
    if (t < l.frameLedsHeight) {
        l.frameDataHeight = l.frameLedsHeight;
    } else {
        l.frameDataHeight = t;
        l.frameLedsHeight = t;
    }

    // The right-hand column, below the LED columns.
    l.btnKartatTop = d.frameLedsTop + l.frameLedsHeight + 100;
    l.comboMapScreenSizeTop = l.btnKartatTop;
    l.lblLhTop = l.comboMapScreenSizeTop + d.comboMapScreenSizeHeight + 50;
    l.lblBytesRecTop = l.lblLhTop + d.lblLhHeight + 50;
    l.label10Top = l.lblBytesRecTop;
    l.btnAsetuksetTop = l.btnKartatTop + d.btnKartatHeight + 40;
    l.chkSlowTrendTop = l.btnAsetuksetTop + d.btnAsetuksetHeight + 40;
    l.checkDisableTrendTop = l.chkSlowTrendTop + d.chkSlowTrendHeight + 40;
    l.checkDisableTrendLeft = d.chkSlowTrendLeft;
    l.txtNameTop = l.checkDisableTrendTop + d.checkDisableTrendHeight + 30;
    l.txtInfoTop = l.txtNameTop + d.txtNameHeight + 30;
    l.txtLeft = l.checkDisableTrendLeft;
    l.infoButtonsTop = l.txtNameTop;
    l.btnReadInfoLeft = l.txtLeft + d.txtNameWidth + 100;
    l.btnSaveInfoLeft = l.btnReadInfoLeft + d.btnReadInfoWidth + 200;
    l.commandsTop = l.txtInfoTop + d.txtInfoHeight + 60;

    // Trend plots below the value panel, each a fifth of the screen high.
    l.picTrendTop = d.frameDataTop + l.frameDataHeight + 40;
    l.picTrendHeight = screenHeight / 5;
    l.picTrend2Top = l.picTrendTop + l.picTrendHeight + 40;
    l.windowHeight = l.picTrend2Top + l.picTrendHeight + 600;
    return l;
}
