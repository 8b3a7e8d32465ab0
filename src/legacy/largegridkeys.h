#pragma once
// Cell editing of the large map windows' fuel and ignition grids: moving between cells with the
// arrows, marking a range with Shift, and changing the working copy with keys (A copies the
// first marked value, + and - step, L interpolates), then redrawing the grid and, for a single
// cell, sending it to the ECU at once when the window asks for that. Both windows use one
// controller; what differs between them (grid size, step, ceiling, how a range is walked, what
// is sent) is the editor's policy.
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

class QObject;
class TextBoxGrid;

inline constexpr int keyCodeShift = 16;
inline constexpr int keyCodeLeft = 37;
inline constexpr int keyCodeUp = 38;
inline constexpr int keyCodeRight = 39;
inline constexpr int keyCodeDown = 40;
inline constexpr int keyCodeA = 65;
inline constexpr int keyCodeL = 76;
inline constexpr int keyCodePlus = 187;
inline constexpr int keyCodeMinus = 189;
inline constexpr int keyCodeClick = 1;   // what a mouse click passes
inline constexpr int keyCodeRelease = 0; // what a key release with Shift held passes

// The marked rectangle: columns counted from 1, rows from 0.
struct GridRangeRect {
    int16_t firstCol = 0, lastCol = 0, firstRow = 0, lastRow = 0;
};

struct GridKeyPolicy {
    int columns = 20;
    int rows = 16;
    int step = 1;
    // The rectangle walk and the two-pass L of the framed generation; otherwise the run of cells
    // from the first to the last mark in reading order and L along that run.
    bool rectangle = false;
    // The ceiling of a step up, asked at each step.
    std::function<int32_t()> ceiling;
    // Sends a single cell after a step (the window checks its own conditions).
    std::function<void(int index, int32_t value)> send;
    // Runs once a Shift action has marked a range and painted it (the one-map editor shows the
    // rectangle in its status line).
    std::function<void(const GridRangeRect& rect)> marked;
};

// One grid's editor: the grid, its working copy, its range marks (cell numbers = index + 1,
// 0 = not set) and the rectangle its last Shift action marked. Each grid keeps its own
// rectangle, so a range key in one grid never acts on cells marked in the other.
struct GridEditor {
    TextBoxGrid* grid = nullptr;
    std::array<int32_t, 1024>* values = nullptr;
    int16_t rangeStart = 0;
    int16_t rangeEnd = 0;
    GridRangeRect rect;
    GridKeyPolicy policy;
    std::function<void()> redraw;                   // repaints the grid from the working copy
    std::function<void(int index)> redrawCell;      // after a single cell's step, when set (else redraw)
    std::function<void(const QString&)> setCaption; // the window's caption, its status line

    bool hasRange() const { return rangeStart != 0 && rangeEnd != 0; }
};

// The key handler. keyCode may be rewritten (Ctrl+Up becomes 187, Ctrl+Down 189).
void gridKeyDown(GridEditor& editor, int index, int& keyCode, int shift);
// A release other than of Shift itself, with a shift state, runs the key handler with code 0.
void gridKeyUp(GridEditor& editor, int index, int keyCode, int shift);
// A click runs the key handler with code 1, then paints the cell yellow.
void gridMouseDown(GridEditor& editor, int index, int shift);

// The step rules: up to the ceiling (a cell at or above it becomes it), down to 0.
int32_t gridStepUp(int32_t value, int step, int32_t ceiling);
int32_t gridStepDown(int32_t value, int step);

// Connects the grid's key, mouse and focus events to the editor, for the life of context.
void connectGridEditor(GridEditor& editor, QObject* context);
