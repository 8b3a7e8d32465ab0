// Feeds arbitrary bytes as a map file through the loader, into the maps window's eight editors,
// eeImage and the controls its descriptors name.
#include "data/globals.h"
#include "fuzz_file_support.h"
#include "maps/frmMaps_V4.h"
#include "maps/mapfile.h"

#include <QApplication>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // The editors are widgets: they need the widget application, on no screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
    fuzzfile::folder = new QTemporaryDir;
    fuzzfile::prompts = new ScriptedPrompts;
    resetGlobals();
    fMaps = new frmMaps_V4;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    openFileName = fuzzfile::writeInput(data, size);
    (void)loadMapFile();
    return 0;
}
