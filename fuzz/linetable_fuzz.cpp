// Feeds arbitrary bytes as a table file through the line reader.
#include "data/tablefiles.h"
#include "fuzz_file_support.h"

#include <array>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzfile::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::array<QString, 1025> table;
    loadLineTable(fuzzfile::writeInput(data, size), table);
    return 0;
}
