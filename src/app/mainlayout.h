#pragma once
// The main window's layout arithmetic, in twips (1/1440 inch) as the window is designed:
// the LED columns sized from the screen height, the right-hand column stacked below them and
// the two trend plots below the live values. Pure: the window applies the result.
#include <array>

inline constexpr int ledCount = 16;

// Design positions and sizes the arithmetic starts from. Tops and lefts of controls inside a
// frame are relative to that frame.
struct MainLayoutDesign {
    double status2LedTop = 0, status2LedLeft = 0; // imgStatus2Led(0) in frameStatus2
    double ledTop = 0, ledLeft = 0;               // imgLed(0) in FrameLeds
    double frameLedsTop = 0;
    double frameDataTop = 0;
    double lblValue12Top = 0; // in FrameData
    double btnKartatHeight = 0;
    double comboMapScreenSizeHeight = 0;
    double lblLhHeight = 0;
    double btnAsetuksetHeight = 0;
    double chkSlowTrendLeft = 0, chkSlowTrendHeight = 0;
    double checkDisableTrendHeight = 0;
    double txtNameWidth = 0, txtNameHeight = 0;
    double txtInfoHeight = 0;
    double btnReadInfoWidth = 0;
};

struct MainLayout {
    double ledSize = 0; // width and height of every LED of both columns
    std::array<double, ledCount> status2LedTop{};
    double status2LedLeft = 0;
    double status2LabelLeft = 0;
    double frameStatus2Height = 0;
    std::array<double, ledCount> ledTop{};
    double ledLeft = 0;
    double ledLabelLeft = 0;
    double frameLedsHeight = 0;
    double frameDataHeight = 0;
    double btnKartatTop = 0, comboMapScreenSizeTop = 0;
    double lblLhTop = 0, lblBytesRecTop = 0, label10Top = 0;
    double btnAsetuksetTop = 0, chkSlowTrendTop = 0;
    double checkDisableTrendTop = 0, checkDisableTrendLeft = 0;
    double txtNameTop = 0, txtInfoTop = 0, txtLeft = 0;
    double infoButtonsTop = 0, btnReadInfoLeft = 0, btnSaveInfoLeft = 0;
    // The remaining commands of the right-hand column start here, below the car texts.
    double commandsTop = 0;
    double picTrendTop = 0, picTrend2Top = 0, picTrendHeight = 0;
    double windowHeight = 0; // outer height of the window
};

// LED size: a 45th of the screen height, at most 255 twips.
double ledSizeFor(double screenHeight);

MainLayout computeMainLayout(double screenHeight, const MainLayoutDesign& design);
