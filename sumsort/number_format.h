// The two-decimal form in which the summation writes every value.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vt {

// |value| with at least one digit before the point, a point and exactly two
// decimals, a minus sign when the sign bit is set (also for values that
// round to zero, and for -0.0), no grouping. The value is first taken to 17
// significant decimal digits (correctly rounded, ties to even); a following
// digit of 5 or more then rounds the second decimal up in magnitude, so
// 0.125 gives 0.13 and 2.675 (stored as 2.67499999999999982...) gives 2.67.
// Digits after the 17th come out as zeros. Infinities give "inf" and
// "-inf", a NaN "nan".
std::string formatTwoDecimals(double value);

// twoDecimalHundredths() the long way, from the value's 17 digits.
std::uint64_t hundredthsOfSeventeenDigits(double magnitude);

// The magnitude of formatTwoDecimals(value) in hundredths (12.34 gives
// 1234), for 0.001 <= |magnitude| < 1e15.
inline std::uint64_t twoDecimalHundredths(double magnitude) {
    // The rule rounds 100 * |value| half up once the value has been taken to
    // 17 digits. Below 1e12 those digits move 100 * |value| by less than half
    // a unit in the last place of the product, so the product lands on the
    // half between two hundredths whenever they could carry it there; off
    // that half, with a margin to spare, the product alone decides.
    if (magnitude < 1e12) {
        const double x = magnitude * 100.0;
        const auto whole = static_cast<std::int64_t>(x);
        const double half = (x - static_cast<double>(whole)) - 0.5;
        if (std::fabs(half) > x * 0x1p-50)
            return static_cast<std::uint64_t>(whole) + (half > 0.0 ? 1u : 0u);
    }
    return hundredthsOfSeventeenDigits(magnitude);
}

// The same, appended to |out|.
void appendTwoDecimals(std::string& out, double value);

// Room enough for writeTwoDecimals.
constexpr std::size_t kTwoDecimalsRoom = 24;
// Writes formatTwoDecimals(value) at |out|, which has kTwoDecimalsRoom
// characters of room, and returns its end; for a value of 1e15 or more in
// magnitude, an infinity or a NaN writes nothing and returns nullptr.
char* writeTwoDecimals(char* out, double value);

// writeTwoDecimals in two steps, the second of which also serves values
// whose hundredths are known already: hundredthsOf(value), then, unless it
// gave kNoHundredths, writeHundredths(out, signbit(value), hundredths).
constexpr std::uint64_t kNoHundredths = ~std::uint64_t{0};
inline std::uint64_t hundredthsOf(double value) {
    const double magnitude = std::fabs(value);
    if (!(magnitude < 1e15)) return kNoHundredths;
    // Even rounded up at the 17th digit, below 0.001 stays below 0.0015.
    return magnitude < 0.001 ? 0 : twoDecimalHundredths(magnitude);
}

// Writes |hundredths| (below 10^17) as a number with two decimals, a minus
// sign first when |negative|, at |out| with kTwoDecimalsRoom characters of
// room; returns the end.
char* writeHundredths(char* out, bool negative, std::uint64_t hundredths);

}  // namespace vt
