#pragma once
// What the maps window's collection, the map file, "copy from" and the injector rescaling need
// of a map editor, whichever window shows the map: its name and size, its cells as raw values,
// a refresh of all its cells and, for editors that have them, the axes. An editor without axes
// keeps the defaults: it reports no axis received and ignores axis values.
#include "link/messagewindows.h"

#include <QString>
#include <cstdint>

class QWidget;

class MapEditor : public MapBlockTarget {
  public:
    virtual QString MapName() const = 0;
    virtual int16_t m_MAPRPMCount() const = 0;
    virtual int16_t getMapSize() const = 0;
    // Raw value of cell indx; 0 for an index without a cell.
    virtual int32_t getMapItemValue(double index) const = 0;
    virtual int32_t Data(int16_t indx) const = 0;
    virtual void setData(int16_t indx, int32_t value) = 0;
    // The whole number the map's send would carry for a cell that setData gave raw value value:
    // the send's own conversion, raising its error (overflow) for a value the map cannot send.
    // The map file gives no cell a value this refuses.
    virtual int32_t sentValueOf(int32_t value) const = 0;
    // Cell indx by its load and RPM breakpoints as the editor shows them:
    // "the cell at load 200, 1700 rpm".
    virtual QString cellPlace(int indx) const = 0;
    // Redisplays every cell.
    virtual void populateFuelOUT() = 0;
    // Lists every editor of mapColl in the editor's "copy from" list.
    virtual void initCopyFrom() = 0;
    // False while the editor's cells are not the ECU's map whole (a read, a map file or a copy
    // that did not bring every cell): they are then not written to the ECU. An editor without
    // read marks is always whole.
    virtual bool readWhole() const { return true; }
    // A map file or a copy of another map gave the cells: whole when it gave every one of them
    // (and they were whole where they came from), the values then being the user's to write.
    virtual void setReadWhole(bool) {}
    // True while a read or a send of the editor's map runs: a rescale, a copy or a map file
    // must not change its cells then.
    virtual bool transferRunning() const { return false; }
    // Whether every breakpoint of the axis of kind (loadAxisKind, rpmAxisKind) is known to be
    // the ECU's (read, or from a map file saved from this map's axis).
    virtual bool axisKnown(uint8_t) const { return false; }
    // A map file gave the axis of kind its values: known only when saved from this map's axis.
    virtual void axisFromFile(uint8_t, bool) {}
    // The editor's window: the editor lives as long as it does.
    virtual QWidget* editorWindow() = 0;

    virtual bool SectorXDataRead() const { return false; }
    virtual bool SectorYDataRead() const { return false; }
    // Breakpoints are the ECU's unsigned words: 16 bits signed would lose every one above 32767.
    virtual int32_t getSectorXItemValue(int16_t) const { return 0; }
    virtual int32_t getSectorYItemValue(int16_t) const { return 0; }
    void MapXItemValue(int, int) override {}
    void MapYItemValue(int, int) override {}
};
