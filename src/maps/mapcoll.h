#pragma once
// mapColl: the map editors keyed by map name, in the order they were added. Keys compare without
// regard to case and are unique. An editor added here also starts taking the map blocks from the
// ECU, in collection order; it stops when it is destroyed.
#include <QString>
#include <utility>
#include <vector>

class frmBaseMap2;

class MapCollection {
  public:
    // Raises error 457 when the key is taken.
    void Add(frmBaseMap2* editor, const QString& key);
    // Raises error 5 when there is no such key.
    void Remove(const QString& key);
    // The editor under key; raises error 5 when there is none.
    frmBaseMap2* Item(const QString& key) const;
    int Count() const { return int(entries_.size()); }
    // The editors in collection order.
    std::vector<frmBaseMap2*> editors() const;
    // Drops an editor wherever it stands (an editor being destroyed).
    void forget(const frmBaseMap2* editor);
    void clear() { entries_.clear(); }

  private:
    std::vector<std::pair<QString, frmBaseMap2*>>::const_iterator find(const QString& key) const;
    std::vector<std::pair<QString, frmBaseMap2*>> entries_;
};

extern MapCollection mapColl;
