// Feeds arbitrary bytes as an EEPROM image file through the line reader the upload uses.
#include "data/eepromfile.h"
#include "fuzz_file_support.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzfile::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const EEPROMFileRead read = readEEPROMFile(fuzzfile::writeInput(data, size));
    for (const EEPROMFileLine& line : read.lines) {
        // Build the captions the upload shows, as it would.
        if (line.action == EEPROMLineAction::Send) (void)line.sendingCaption();
        if (line.action == EEPROMLineAction::Bad) (void)line.stoppedCaption();
    }
    return 0;
}
