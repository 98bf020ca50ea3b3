#include "sumsort/number_format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace vt {

std::string formatTwoDecimals(double value) {
    if (std::isnan(value)) return "nan";
    const bool negative = std::signbit(value);
    std::string out = negative ? "-" : "";
    if (std::isinf(value)) return out + "inf";
    const double magnitude = std::fabs(value);
    if (magnitude == 0.0) return out + "0.00";

    // d.dddddddddddddddde±x: the 17 significant digits and the exponent.
    char sci[40];
    const auto res =
        std::to_chars(sci, sci + sizeof sci, magnitude, std::chars_format::scientific, 16);
    const std::string_view text(sci, static_cast<std::size_t>(res.ptr - sci));
    const std::size_t e = text.find('e');
    std::string digits;
    digits += text[0];
    digits.append(text.substr(2, e - 2));
    const int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());

    // The digits as a fixed-point number: |point| digits before the point.
    long point = exponent + 1;
    if (point <= 0) {
        digits.insert(0, static_cast<std::size_t>(1 - point), '0');
        point = 1;
    }
    const auto whole = static_cast<std::size_t>(point);
    if (digits.size() < whole + 3) digits.append(whole + 3 - digits.size(), '0');

    // Keep the whole part and two decimals; the third decimal rounds.
    const bool roundUp = digits[whole + 2] >= '5';
    digits.resize(whole + 2);
    if (roundUp) {
        std::size_t i = digits.size();
        while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
        if (i == 0) {
            digits.insert(digits.begin(), '1');
        } else {
            ++digits[i - 1];
        }
    }
    std::size_t wholeDigits = digits.size() - 2;
    std::size_t first = 0;
    while (first + 1 < wholeDigits && digits[first] == '0') ++first;
    out.append(digits, first, wholeDigits - first);
    out += '.';
    out.append(digits, wholeDigits, 2);
    return out;
}

}  // namespace vt
