// A per-file sum as the report shows it, in one 64-bit word: below
// kDoubleBits, twice its hundredths, plus 1 when it is negative (so 0 is
// 0.00, as for a file that lacks the key); from there on, the bits of the
// double that the sum reads back as, of a magnitude of 1e12 or more, whose
// bits all lie above.
#pragma once

#include <bit>
#include <cstdint>

namespace vt {

class ShownSum {
  public:
    static constexpr std::uint64_t kDoubleBits = std::uint64_t{1} << 48;

    constexpr ShownSum() = default;
    // |hundredths| below 10^14.
    static ShownSum ofHundredths(std::uint64_t hundredths, bool negative) {
        return ShownSum(2 * hundredths + (negative ? 1 : 0));
    }
    // |value| of a magnitude of 1e12 or more, or not finite.
    static ShownSum ofDouble(double value) { return ShownSum(std::bit_cast<std::uint64_t>(value)); }
    static ShownSum ofBits(std::uint64_t bits) { return ShownSum(bits); }

    std::uint64_t bits() const { return bits_; }
    bool isZero() const { return bits_ == 0; }
    bool inHundredths() const { return bits_ < kDoubleBits; }
    // When inHundredths().
    std::uint64_t hundredths() const { return bits_ >> 1; }
    bool negative() const { return (bits_ & 1) != 0; }
    // When not inHundredths().
    double value() const { return std::bit_cast<double>(bits_); }

  private:
    explicit ShownSum(std::uint64_t bits) : bits_(bits) {}
    std::uint64_t bits_ = 0;
};

}  // namespace vt
