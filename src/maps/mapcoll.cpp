/*
 * Holds the editors as pairs of key and pointer in a vector, so the order of adding is the
 * collection order and a lookup walks the entries. Adding an editor also enters it in
 * mapBlockTargets(), the list of those that take ECU blocks. The pointers are not owned: nothing
 * here deletes an editor.
 */
#include "mapcoll.h"

#include "mapeditor.h"
#include "platform/errors.h"

#include <algorithm>

MapCollection mapColl;

namespace {
ProgramError keyTaken() {
    return ProgramError(457,
                        QStringLiteral("This key is already associated with an element of this collection"));
}
ProgramError noSuchKey() {
    return ProgramError(5, QStringLiteral("Invalid procedure call or argument"));
}
} // namespace

std::vector<std::pair<QString, MapEditor*>>::const_iterator MapCollection::find(const QString& key) const {
    return std::find_if(entries_.begin(), entries_.end(),
                        [&](const auto& e) { return e.first.compare(key, Qt::CaseInsensitive) == 0; });
}

void MapCollection::Add(MapEditor* editor, const QString& key) {
    // Checked first, so a taken key leaves both lists unchanged.
    if (find(key) != entries_.end()) throw keyTaken();
    entries_.emplace_back(key, editor);
    auto& targets = mapBlockTargets();
    // An editor added under a second key is not entered twice.
    if (std::find(targets.begin(), targets.end(), editor) == targets.end()) targets.push_back(editor);
}

void MapCollection::Remove(const QString& key) {
    const auto at = find(key);
    if (at == entries_.end()) throw noSuchKey();
    // Drops the key only; the editor stays in mapBlockTargets().
    entries_.erase(at);
}

MapEditor* MapCollection::Item(const QString& key) const {
    const auto at = find(key);
    if (at == entries_.end()) throw noSuchKey();
    return at->second;
}

std::vector<MapEditor*> MapCollection::editors() const {
    std::vector<MapEditor*> all;
    for (const auto& e : entries_)
        all.push_back(e.second);
    return all;
}

void MapCollection::forget(const MapEditor* editor) {
    // Removes the editor under all its keys, and does nothing when it has none.
    std::erase_if(entries_, [&](const auto& e) { return e.second == editor; });
}
