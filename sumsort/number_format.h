// The two-decimal form in which the summation writes every value.
#pragma once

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

// The magnitude of formatTwoDecimals(value) in hundredths (12.34 gives
// 1234), for 0.001 <= |magnitude| < 1e15.
std::uint64_t twoDecimalHundredths(double magnitude);

// The same, appended to |out|.
void appendTwoDecimals(std::string& out, double value);

// Room enough for writeTwoDecimals.
constexpr std::size_t kTwoDecimalsRoom = 24;
// Writes formatTwoDecimals(value) at |out|, which has kTwoDecimalsRoom
// characters of room, and returns its end; for a value of 1e15 or more in
// magnitude, an infinity or a NaN writes nothing and returns nullptr.
char* writeTwoDecimals(char* out, double value);

}  // namespace vt
