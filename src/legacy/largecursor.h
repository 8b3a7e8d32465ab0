#pragma once
// The live cursor of the large map windows: the cell where the engine runs is painted red in the
// fuel, ignition and PWM grids after every live record, "Trace map" keeps the painted cells as
// a trail, and the windows' 333 ms tick moves the keyboard focus to that cell ("Lock focus"),
// colours the injection analyser page from the lambda statistics and, in the framed window,
// lights the status LEDs from the ECU's warning word.
#include <QColor>
#include <QString>
#include <functional>
#include <vector>

class QLabel;
class TextBoxGrid;

inline const QColor liveCursorRed(255, 0, 0);

// One analyser cell's lambda mean (0 without samples) and correction proposal in percent.
struct LambdaCellFigures {
    float mean = 0;
    float proposal = 0;
};

// The lambda statistics of a cell (0 .. 1023). They live with the map views, which install this;
// while none is installed the analyser page is not coloured.
extern std::function<LambdaCellFigures(int cell)> largeMapLambdaFigures;

// What an analyser cell shows: the mean truncated to two decimals, and a back colour white
// without samples, green on the setpoint, redder the richer and yellower the leaner the cell.
struct AnalyserCellShade {
    QString text;
    QColor back;
};
AnalyserCellShade analyserCellShade(LambdaCellFigures figures);

// Paints cell prevMapPlace white in each grid (unless tracing), then cell mapPlace red, each
// step on its own: a grid without such a cell stays as it was. prevMapPlace becomes mapPlace.
void moveLiveCursor(const std::vector<TextBoxGrid*>& maps, bool trace);

// Paints every exactly red cell of the grids white.
void clearLiveTrail(const std::vector<TextBoxGrid*>& maps);

// Moves the focus to cell mapPlace of the map on the selected tab (0 fuel, 1 ignition, 2 PWM;
// the analyser tab moves nothing). Raises the grid's error when there is no such cell.
void focusLiveCell(const std::vector<TextBoxGrid*>& maps, int selectedTab);

// Every analyser cell: its setpoint (the tool tip) on white while setpoints are being modified,
// else its lambda figures as analyserCellShade gives them.
void shadeAnalyserCells(TextBoxGrid& analyser, bool modifySetpoints);

// LED i shows red when bit i of the ECU's warning word (live item 24) is set, grey otherwise.
void showStatusLeds(const std::vector<QLabel*>& leds);
