// The powers of ten that a double holds exactly, 10^0 to 10^15: a decimal
// of at most 15 digits, as an integer over one of them, is read by one
// division, correctly rounded.
#pragma once

namespace vt {

inline constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

}  // namespace vt
