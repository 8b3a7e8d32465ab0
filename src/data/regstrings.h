#pragma once
// One text value of a registry key, over the platform's registry store. Key paths keep their
// Windows form ("Software\Velkora Tuner\Settings"). The store is a file in the user's own
// configuration folder, so every user can write it.
#include "basic/value.h"

#include <QString>

// The value read: empty when the key or value is missing (or holds an empty text), otherwise
// its text up to the first NUL character.
Value getRegString(const QString& keyPath, const QString& valueName);
// Stores the text, creating the key when it is missing. Reports nothing; a store that cannot
// be written leaves the old value.
void saveRegString(const QString& keyPath, const QString& valueName, const QString& data);
