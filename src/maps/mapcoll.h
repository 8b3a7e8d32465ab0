#pragma once
// mapColl: the map editors keyed by map name, in the order they were added. Keys compare without
// regard to case and are unique. An editor added here also starts taking the map blocks from the
// ECU, in collection order; it stops when it is destroyed.
#include <QString>
#include <utility>
#include <vector>

class MapEditor;

class MapCollection {
  public:
    // Raises error 457 when the key is taken.
    void Add(MapEditor* editor, const QString& key);
    // Raises error 5 when there is no such key.
    void Remove(const QString& key);
    // The editor under key; raises error 5 when there is none.
    MapEditor* Item(const QString& key) const;
    int Count() const { return int(entries_.size()); }
    // The editors in collection order.
    std::vector<MapEditor*> editors() const;
    // Drops an editor wherever it stands (an editor being destroyed).
    void forget(const MapEditor* editor);
    void clear() { entries_.clear(); }

  private:
    std::vector<std::pair<QString, MapEditor*>>::const_iterator find(const QString& key) const;
    std::vector<std::pair<QString, MapEditor*>> entries_;
};

extern MapCollection mapColl;
