#pragma once
// A text-value store with the key paths the program has always used
// ("Software\Velkora Tuner\Settings" + value name), kept in one INI file in the
// user's configuration folder. A missing key or value reads as empty.
#include <QString>

class RegistryStore {
  public:
    // The store file: $XDG_CONFIG_HOME/velkora-tuner/registry.ini (or ~/.config/...),
    // unless setRegistryFile() chose another one.
    static QString filePath();
    static void setRegistryFile(const QString& path); // empty: back to the default
    static QString read(const QString& keyPath, const QString& valueName);
    // False when the store cannot be written.
    static bool write(const QString& keyPath, const QString& valueName, const QString& value);
};
