#pragma once
// The windows ECU messages write into. They live in folders above the link, so the program
// fills these entries at start-up; an entry for a window that does not exist yet creates it,
// loaded but hidden. An entry left empty makes its message do nothing.
#include <QString>
#include <functional>
#include <vector>

struct MessageWindows {
    // The main window's live display refresh, after each live record.
    std::function<void()> liveRefresh;
    // The main window's hardware-version label: its caption, and made visible.
    std::function<void(const QString& caption)> showVersions;
    // Label `index` of the ignition debug window's debug labels; raises when there is no such label.
    std::function<void(int index, const QString& caption)> ignDebugLabel;
    // Label `index` of the outputs page's PID labels (nothing while the parameter window was
    // never loaded: the page does not exist then).
    std::function<void(int index, const QString& caption)> pidLabel;
    // One sample of the data-log viewer's scope trace (trace 0 or 1).
    std::function<void(double value, int trace)> scopeSample;
};
MessageWindows& messageWindows();

// A map editor as the map blocks reach it.
class MapBlockTarget {
  public:
    virtual ~MapBlockTarget() = default;
    // True when mapNumber is this editor's and kind is its bytes per cell, 10 or 11 (the axes).
    virtual bool MapIdentifier(int mapNumber, int kind) = 0;
    virtual void MapItemValue(int index, int value) = 0;
    virtual void MapXItemValue(int index, int value) = 0; // RPM axis
    virtual void MapYItemValue(int index, int value) = 0; // load axis
    virtual void updateMap() = 0;
};
// The open map editors in their order; the maps window adds and removes its editors.
std::vector<MapBlockTarget*>& mapBlockTargets();
