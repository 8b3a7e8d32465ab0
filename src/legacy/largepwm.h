#pragma once
// The PWM page of the large map windows: keyboard editing of the PWM working copy (single cells
// and Shift ranges, with their colours) and the PWM table send of the older protocol.
#include <QString>
#include <cstdint>
#include <functional>

class QObject;
class QWidget;
class TextBoxGrid;

// The PWM grid's editor: the grid, its size and its range (cell index + 1 at each end, 0 = not
// set; complete when both are set, and then start < end). The values are pwmMapOut.
struct PwmPage {
    TextBoxGrid* grid = nullptr;
    int columns = 20;
    int rows = 16;
    int16_t rangeStart = 0;
    int16_t rangeEnd = 0;
    std::function<void()> redraw; // repaints the grid from the working copy

    bool hasRange() const { return rangeStart != 0 && rangeEnd != 0; }
};

// A complete range turns white and is forgotten, then the cell turns yellow.
void pwmGotFocus(PwmPage& page, int index);
void pwmLostFocus(PwmPage& page, int index);
// Range keys (A, +, -, L, Ctrl+Up, Ctrl+Down) act on a complete range; Shift alone marks a
// range; the arrows move; + and - step a single cell (+ stops at 225) and show it in ms.
void pwmKeyDown(PwmPage& page, int index, int keyCode, int shift);
// A click with Shift held marks like a Shift key-down on the clicked cell: X11 sends no repeated
// key-down for a held Shift, so this is how a range is completed with the mouse.
void pwmMouseDown(PwmPage& page, int index, int shift);
// Connects the grid's focus, key and mouse events to the editor, for the life of context.
void connectPwmPage(PwmPage& page, QObject* context);

// A PWM cell's value in milliseconds: raw x tickTime256, four decimals.
QString pwmCellText(int32_t raw);

// The cells the PWM table send writes, whatever the grid's size.
inline constexpr int pwmTableFirstCell = 61;
inline constexpr int pwmTableLastCell = 159;

// Why a single-byte frame was not sent: the ECU speaks the framed protocol.
inline const QString framedProtocolRefusal = QStringLiteral("not sent: the ECU uses the framed protocol");
// Why the framed window sends no PWM table.
inline const QString framedPwmTableRefusal =
    QStringLiteral("PWM table not sent: a framed ECU does not take the single-byte PWM table");

// The PWM table send of the older protocol, for the window whose caption is its status line:
// cells 61 .. 159 as "P" frames 50 ms apart, then the table end and the restart request, with
// the live poll held off. Refused, with the reason in the caption and nothing sent, while the ECU
// speaks the framed protocol, while the port is closed, while another transfer runs, and when a
// cell to send is negative (a value above 255 goes as 255). loadComplete: the window's load has
// finished (no cell is sent before).
void sendPwmTable(QWidget* window, TextBoxGrid& grid, bool loadComplete);
