// The settings-file buttons of both large map windows: "Talleta arvot tiedostoon" writes the
// working copies, the misc block and the parameter list; "Hae arvot tiedostosta" reads a file
// into the ECU copies and, for every part that was read, into the working copies and the grids.
#include "largesettings.h"

#include "basic/numbers.h"
#include "data/filedialogs.h"
#include "data/fileerror.h"
#include "data/globals.h"
#include "data/settingsfile.h"
#include "frmMaps_Large.h"
#include "frmMaps_LargeV4.h"
#include "mapmarks.h"
#include "platform/controls.h"
#include "platform/errors.h"
#include "platform/prompts.h"
#include "platform/textboxgrid.h"

#include <QPushButton>
#include <algorithm>
#include <exception>

namespace {

QString settingsFilter() {
    return qtNameFilter(QStringLiteral("All Files (*.txt)|*.txt"));
}

// The chosen file, or "" when the dialog was cancelled. The buttons that ask wait, pressed
// during a transfer or a received frame's handling, until it has ended.
QString chooseSaveFile() {
    return Prompts::saveFile(QStringLiteral("Save Settings"), settingsFilter());
}
QString chooseOpenFile() {
    return Prompts::openFile(QStringLiteral("Open Settings file"), settingsFilter());
}

// A PWM cell as its box shows it after a load: milliseconds to four decimals.
QString pwmMillisecondsText(int32_t raw) {
    return numberText(roundToDecimals(double(raw) * tickTime256, 4));
}

// The part of a load that both windows share, after the file has been read: the message, the
// ECU copies' repaints (or the boxes that say a map is missing), the copies into the working
// maps for the window's cells, the PWM boxes and the working copies' repaints. showMisc runs
// when the misc block was read and the window shows one.
template <class Window, class ShowMisc>
SettingsLoadOutcome showLoadedSettings(Window& w, int16_t status, int cells, ShowMisc showMisc) {
    const SettingsLoadOutcome got = settingsLoadOutcome(status);
    if (!got.message.isEmpty())
        Prompts::message(QStringLiteral("Error loading data:\r\n") + got.message, MsgButtons::OK);
    if (got.misc) showMisc();
    if (got.fuel)
        w.populateFuel();
    else
        Prompts::message(QStringLiteral("Virhe fuel kartassa"), MsgButtons::OK);
    if (got.ignition)
        w.populateIGN();
    else
        Prompts::message(QStringLiteral("Virhe sytytys kartassa"), MsgButtons::OK);
    const int pwmBoxes = std::min(cells, w.txtPWM->count());
    for (int i = 0; i < cells; ++i) {
        const size_t c = size_t(i);
        if (got.fuel) fuelMapOut[c] = fuelMapIn[c];
        if (got.ignition) ignMapOut[c] = ignMapIn[c];
        if (got.pwm) {
            pwmMapOut[c] = pwmMapIn[c];
            if (i < pwmBoxes) w.txtPWM->setText(i, pwmMillisecondsText(pwmMapOut[c]));
        }
    }
    if (got.fuel) w.populateFuelOUT();
    if (got.ignition) w.populateIGNOUT();
    return got;
}

void markMapKnown(int map, bool known) {
    if (known)
        mapKnownCells[size_t(map)].set();
    else
        mapKnownCells[size_t(map)].reset();
}

void showLoadError(const std::exception& e) {
    showFileError(QStringLiteral("loadfile"), errorDescription(e), errorNumber(e));
}

} // namespace

SettingsLoadOutcome settingsLoadOutcome(int16_t status) {
    SettingsLoadOutcome o;
    switch (status) {
    case settingsFileRead:
        o.fuel = o.ignition = o.pwm = o.misc = true;
        break;
    case settingsFileNotOpened:
        o.message = QStringLiteral("The file could not be opened");
        break;
    case settingsNoFirstField:
        o.message = QStringLiteral("Empty file");
        break;
    case settingsNoInjectionHeader:
    case settingsBadFuelValues:
        o.message = QStringLiteral("Not valid settings file");
        break;
    case settingsNoPwmField:
        o.message = QStringLiteral(" Opened old type setting file, Inj & Ign tables loaded");
        o.fuel = o.ignition = o.misc = true;
        break;
    case settingsNoPwmHeader:
        o.message = QStringLiteral(" No PWM table, Inj & Ign tables loaded");
        o.fuel = o.ignition = o.misc = true;
        break;
    default:
        o.message = QString::number(status);
        break;
    }
    return o;
}

// ---- frmMaps_Large ----------------------------------------------------------------------------

void frmMaps_Large::btnSave_Click() {
    if (Prompts::askWhenNotHeld(this, [this] { btnSave_Click(); })) return;
    const QString path = chooseSaveFile();
    if (path.isEmpty()) return;
    saveFileName = path;
    try {
        const std::array<uint8_t, 9> block = miscBlock();
        std::copy(block.begin(), block.end(), miscBytes.begin() + 1);
    } catch (const std::exception& e) {
        showFileError(QStringLiteral("savefile"), errorDescription(e), errorNumber(e));
        return;
    }
    saveSettingsFile(int16_t(largeMapCells));
}

void frmMaps_Large::btnLoad_Click() {
    if (Prompts::askWhenNotHeld(this, [this] { btnLoad_Click(); })) return;
    const QString path = chooseOpenFile();
    if (path.isEmpty()) return;
    openFileName = path;
    try {
        const int16_t status = loadSettingsFile(false);
        // The load rewrites the first cells of the shared maps, so a map the framed window loaded
        // whole is whole no more.
        const SettingsLoadOutcome got = settingsLoadOutcome(status);
        if (got.fuel) forgetMapCells(fuelMapNumber, 0, largeMapCells);
        if (got.ignition) forgetMapCells(ignitionMapNumber, 0, largeMapCells);
        showLoadedSettings(*this, status, largeMapCells, [this] { showMisc(); });
    } catch (const std::exception& e) {
        showLoadError(e);
    }
}

// ---- frmMaps_LargeV4 --------------------------------------------------------------------------

void frmMaps_LargeV4::setUpSettingsFiles() {
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSave_Click(); });
    connect(btnLoad, &QPushButton::clicked, this, [this] { btnLoad_Click(); });
}

// The file names the maps this window holds whole, so that a load knows them again; a map
// never loaded whole, or only in part, is saved as its values and nothing more.
void frmMaps_LargeV4::btnSave_Click() {
    if (Prompts::askWhenNotHeld(this, [this] { btnSave_Click(); })) return;
    const QString path = chooseSaveFile();
    if (path.isEmpty()) return;
    saveFileName = path;
    saveSettingsFile(int16_t(largeV4Columns * largeV4Rows),
                     {mapFullyKnown(fuelMapNumber), mapFullyKnown(ignitionMapNumber)});
}

// A map is known after a load only when the file holds a section of this window's size that it
// names as saved whole: the working copy then holds a whole map again. Any other section (one
// of another size, one saved from a map not whole, one from a file that names nothing, as files
// written before did) is loaded as values, and the map no longer counts as known.
void frmMaps_LargeV4::btnLoad_Click() {
    if (Prompts::askWhenNotHeld(this, [this] { btnLoad_Click(); })) return;
    const QString path = chooseOpenFile();
    if (path.isEmpty()) return;
    openFileName = path;
    constexpr int cells = largeV4Columns * largeV4Rows;
    try {
        SettingsFileSections sections;
        const int16_t status = loadSettingsFile(false, &sections);
        const SettingsLoadOutcome got = showLoadedSettings(*this, status, cells, [] {});
        if (got.fuel) markMapKnown(fuelMapNumber, sections.fuelCells == cells && sections.fuelSavedWhole);
        if (got.ignition)
            markMapKnown(ignitionMapNumber, sections.ignitionCells == cells && sections.ignitionSavedWhole);
    } catch (const std::exception& e) {
        showLoadError(e);
    }
}
