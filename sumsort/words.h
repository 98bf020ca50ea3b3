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

}  // namespace vt
