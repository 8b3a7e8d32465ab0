#pragma once
// The 31-byte live record into parameterTable.
#include <cstdint>
#include <vector>

// Writes each field of a live record into its item of parameterTable, raw first, then value.
// A record that ends early (or a field that does not fit) stops the decoding at that field:
// earlier fields keep their new values, later ones their old. Never raises.
void decodeLiveData(const std::vector<uint8_t>& data);
