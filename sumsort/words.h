// Text read 8 bytes at a time as one word, the first byte in memory the
// word's lowest. The summation's scans and hashes read it so: its targets
// (x86, 32 and 64 bits) are little-endian, and it builds for no other.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vt {

static_assert(std::endian::native == std::endian::little,
              "the summation reads text as little-endian words");

// The readable bytes a text needs after its end for loadWord() at any of
// its characters (their values do not count).
inline constexpr std::size_t kWordPadding = 8;

// The 8 bytes at |p| as a word.
inline std::uint64_t loadWord(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

// |w| with only its first |n| bytes (n up to 8) in memory order, the rest
// zero: a mask from a table, where a shift by a varying count takes several
// steps on a 32-bit processor.
inline std::uint64_t firstBytes(std::uint64_t w, std::size_t n) {
    static constexpr std::uint64_t kMasks[] = {0,
                                               0xFF,
                                               0xFFFF,
                                               0xFFFFFF,
                                               0xFFFFFFFF,
                                               0xFFFFFFFFFF,
                                               0xFFFFFFFFFFFF,
                                               0xFFFFFFFFFFFFFF,
                                               0xFFFFFFFFFFFFFFFF};
    return w & kMasks[n];
}

}  // namespace vt
