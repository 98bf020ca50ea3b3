// Quantity files and a catalogue for the benchmark, in the shapes the
// application writes them: CR LF lines, keys of every kind the key order
// knows (numbers, suffixes, leading zeros, codes), Czech 8-bit texts.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vt::bench {

struct Input {
    std::vector<std::wstring> stems;  // F0 .. F7, set code 01
    std::size_t linesPerFile = 0;
    std::size_t keys = 0;            // distinct keys of the quantity files
    std::size_t catalogueLines = 0;  // in random order; 30% of the keys lack a line
    std::uint64_t bytes = 0;         // of all quantity files and the catalogue
};

// At |scale| 1: 8 files of 250,000 lines over 50,000 keys and a catalogue
// of 100,000 lines. With |keys| not 0, the files range over that many keys
// instead, and the catalogue holds 70% of them. The same seed gives the same
// files.
Input generateInput(const std::filesystem::path& dir, double scale, std::uint64_t seed,
                    std::size_t keys = 0);

}  // namespace vt::bench
