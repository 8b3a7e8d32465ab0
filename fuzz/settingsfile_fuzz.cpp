// Feeds arbitrary bytes as a settings file through the reader, parameter list included.
#include "data/legacyhook.h"
#include "data/settingsfile.h"
#include "fuzz_file_support.h"

namespace {
int64_t handedSum = 0;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzfile::initialize(argc, argv);
    setLegacyEEUpdateHook([](int32_t value, int32_t offset, bool) { handedSum += int64_t(value) + offset; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    openFileName = fuzzfile::writeInput(data, size);
    // With the parameter list: reading without it is the same path, stopped earlier.
    (void)loadSettingsFile(true);
    return 0;
}
