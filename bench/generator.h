// Quantity files and a catalogue for the benchmark, CR LF lines as the
// application writes them, in two shapes:
// - the large case and its multiples: keys of every kind the key order
//   knows (numbers, suffixes, leading zeros, codes), Czech 8-bit texts;
// - the many-keys case: keys K and 7 digits (K5758405 70.58), a catalogue
//   line ("K5758405" " ks" "Vyrobek K5758405") for 70% of the keys.
// The same arguments give the same bytes on every platform. A folder that
// holds a case already (its description, written last) is used as it is, so
// that builds run one after the other read the same files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vt::bench {

struct Input {
    std::vector<std::wstring> stems;  // F0 .. F7, set code 01
    std::uint64_t linesPerFile = 0;
    std::uint64_t keys = 0;            // keys the files draw from
    std::uint64_t distinctKeys = 0;    // keys the files name: the report's lines
    std::uint64_t catalogueLines = 0;  // in random order
    std::uint64_t bytes = 0;           // of all quantity files and the catalogue
};

// At |scale| 1: 8 files of 250,000 lines over 50,000 keys and a catalogue
// of 100,000 lines lacking 30% of the keys.
Input largeInput(const std::filesystem::path& dir, double scale);

// 8 files of 250,000 lines over 2,000,000 keys, a catalogue of 1,400,000.
Input manyKeysInput(const std::filesystem::path& dir);

// The case that |dir| holds; false when it holds none.
bool existingInput(const std::filesystem::path& dir, Input& input);

}  // namespace vt::bench
