// Sizes and indexes of the summation's arrays, computed so that none wraps
// round in a std::size_t (32 bits in the 32-bit build): a size past what it
// holds is memory the summation cannot have, and it fails as when memory
// runs out (std::length_error).
#pragma once

#include <cstddef>
#include <limits>
#include <stdexcept>

namespace vt {

inline constexpr std::size_t kMostBytes = std::numeric_limits<std::size_t>::max();

// a * b. May throw std::length_error.
inline std::size_t sizeProduct(std::size_t a, std::size_t b) {
    if (b != 0 && a > kMostBytes / b) throw std::length_error("size beyond the address space");
    return a * b;
}

// a + b. May throw std::length_error.
inline std::size_t sizeSum(std::size_t a, std::size_t b) {
    if (a > kMostBytes - b) throw std::length_error("size beyond the address space");
    return a + b;
}

// a * b, or kMostBytes where that does not fit: for room asked ahead,
// which the allocation then refuses.
inline std::size_t roomProduct(std::size_t a, std::size_t b) {
    return b != 0 && a > kMostBytes / b ? kMostBytes : a * b;
}

// a + b, or kMostBytes where that does not fit.
inline std::size_t roomSum(std::size_t a, std::size_t b) {
    return a > kMostBytes - b ? kMostBytes : a + b;
}

}  // namespace vt
