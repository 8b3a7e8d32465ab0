// Feeds arbitrary bytes as a car settings file through the tuning helper's reader.
#include "fuzz_file_support.h"
#include "tools/carfile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzfile::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const CarFileRead read = readCarFile(fuzzfile::writeInput(data, size));
    // Never more lines than the file has boxes, and a short file always says so.
    if (read.lines.size() > carFileLineCount) std::abort();
    if (read.ok() != (read.lines.size() == carFileLineCount)) std::abort();
    return 0;
}
