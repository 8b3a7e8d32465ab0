#pragma once
// Where the older generation's large map window puts its grids, axis labels, pages and buttons,
// as a pure function of the screen's width and the controls' designed sizes. Everything is in
// twips; a rectangle's position is relative to the control that holds it (a cell and an axis
// label to its grid's frame, a page's buttons to the page, the Misc frame's boxes to that
// frame, the rest to the window).
//
// The screen's width picks one of three looks: below 12004 / 800 x 1024 = 15365.12 twips (a
// screen up to 1024 pixels wide) small cells and fonts; wider than 15700 twips bold cells and
// axis labels; in between the designed sizes.
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <array>

inline constexpr int largeMapColumns = 20;
inline constexpr int largeMapRows = 16;
inline constexpr int largeMapCells = largeMapColumns * largeMapRows;

// The designed sizes and places the layout starts from.
struct LargeMapDesign {
    QSizeF fuelCell{645, 285};
    double fontSize = 8.25;       // cells, axis labels and buttons
    QSizeF readButton{1545, 405}; // the read and send buttons of the pages and "Show 3D map"
    QSizeF miscButton{1605, 315}; // "Read Misc", "Send Misc"
    QSizeF loadButton{1995, 525}; // "Hae arvot tiedostosta"
    QSizeF saveButton{1995, 495}; // "Talleta arvot tiedostoon"
    QSizeF helpButton{945, 345};
    QSizeF injScaleButton{945, 315};
    QSizeF lambdaButton{1395, 375};
    QSizeF showPwmBox{1695, 285};
    QSizeF onlineChangesBox{1695, 315};
    QSizeF traceBox{1605, 345};   // "Trace map" and "Lock focus"
    QSizeF injAnalBox{2130, 345}; // wider than designed (1875): its caption
    QSizeF tuningAgentBox{1875, 285};
    QSizeF simpleModeBox{1275, 255}; // wider than designed (1215): its caption
    QSizeF modifySetpointBox{2325, 285};
    QSizeF agentLed{255, 255};
    double miscFrameWidth = 2295;
    QRectF topMiscCheck{120, 1560, 2055, 255}; // "Enable RPM limit", the top one of the sixteen
    double miscButtonLeft = 345;
};

struct LargeMapLayout {
    bool compact = false; // small cells and fonts
    bool bold = false;    // bold fuel, ignition and PWM cells and axis labels
    double cellFontSize = 8.25;
    double labelFontSize = 8.25;
    // The older window's load labels: their bands ("150-160") are wider than the other labels'
    // numbers, so they are a step smaller, bold where the other labels are.
    double loadBandFontSize = 7;
    double buttonFontSize = 8.25; // the eleven read, send, load and save buttons

    QSizeF cell; // every grid's cells
    std::array<QRectF, largeMapRows> loadLabels;
    std::array<QRectF, largeMapColumns> rpmLabels;
    std::array<QRectF, largeMapCells> cells;

    QRectF frame;    // each page's grid frame
    QSizeF tabStrip; // the tab strip
    QSizeF page;     // each of the four pages

    // On the window.
    QRectF chkShowPwm, chkOnlineChanges, chkFocusOnMAP, chkTrace, btnHelp, btnShow3D, imgAgentLed;
    QRectF frameMisc, btnLoad, btnSave;
    QSizeF window;
    // On the pages.
    QRectF btnReadFuel, btnWriteFuel, btnInjScale, btnReadIgn, btnWriteIgn, btnReadPWM, btnSavePWM;
    QRectF chkInjAnal, chkUseTuningAgent, chkSimplemode, chkModifyInjSetpoint;
    QRectF btnSaveLambdaSetpoint, btnloadLambdaSetpoint;
    // In the Misc frame.
    std::array<QRectF, 16> checkMisc;
    QRectF btnReadMisc, btnSaveMisc;
};

// The limit below which the small layout is chosen, as the window holds it (a single).
inline constexpr float largeMapCompactLimit = float(12004.0 / 800.0 * 1024.0);

LargeMapLayout largeMapLayout(double screenWidthTwips, const LargeMapDesign& design = {});

// Axis captions: column c shows 1000 + 500 x c rpm, row r the load band "10r-10(r+1)".
QString largeMapRpmCaption(int column);
QString largeMapLoadCaption(int row);
