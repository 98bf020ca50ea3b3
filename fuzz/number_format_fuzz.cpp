// The two-decimal form of the report's values, for any double.
//
// The input is either the eight bytes of a double (first byte even) or a
// decimal text read with strtod (first byte odd), which reaches the values
// whose third decimal is a 5 far more often. For every finite value:
// - the text is an optional minus sign, digits without a needless leading
//   zero, a point and two decimals; the minus sign is there exactly when the
//   sign bit is set;
// - it reads back to within half a unit of the second decimal (plus what
//   the 17 significant digits lose of a large value);
// - it is what the rounding rule gives, worked out here on integers: the
//   value to 17 significant digits (printf "%.16e"), then the third decimal
//   rounding the second up in magnitude when it is 5 or more.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sumsort/number_format.h"

namespace {

void require(bool condition, const char* what, double value, const std::string& text) {
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s for %.17g: \"%s\"\n", what, value, text.c_str());
        std::abort();
    }
}

// The rounding rule on the decimal digits of |value| (finite).
std::string expectedText(double value) {
    char sci[64];
    std::snprintf(sci, sizeof sci, "%.16e", std::fabs(value));
    // d.dddddddddddddddde[+-]x
    std::uint64_t mantissa = static_cast<std::uint64_t>(sci[0] - '0');
    for (int i = 2; i < 18; ++i)
        mantissa = mantissa * 10 + static_cast<std::uint64_t>(sci[i] - '0');
    const int exponent = std::atoi(sci + 19);
    // Hundredths: mantissa * 10^(exponent - 14).
    std::string hundredths;
    const int shift = exponent - 14;
    if (shift >= 0) {
        hundredths = std::to_string(mantissa) + std::string(static_cast<std::size_t>(shift), '0');
    } else if (-shift > 17) {
        hundredths = "0";
    } else {
        std::uint64_t unit = 1;
        for (int i = 0; i < -shift; ++i) unit *= 10;
        std::uint64_t whole = mantissa / unit;
        if (mantissa % unit >= unit / 2) ++whole;
        hundredths = std::to_string(whole);
    }
    if (hundredths.size() < 3) hundredths.insert(0, 3 - hundredths.size(), '0');
    std::string out = std::signbit(value) ? "-" : "";
    out += hundredths.substr(0, hundredths.size() - 2);
    out += '.';
    out += hundredths.substr(hundredths.size() - 2);
    return out;
}

bool wellFormed(const std::string& text) {
    std::size_t i = text.empty() || text[0] != '-' ? 0 : 1;
    const std::size_t point = text.find('.');
    if (point == std::string::npos || point == i || point + 3 != text.size()) return false;
    if (text[i] == '0' && point != i + 1) return false;
    for (std::size_t k = i; k < text.size(); ++k)
        if (k != point && (text[k] < '0' || text[k] > '9')) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    double value = 0.0;
    if (data[0] % 2 == 0) {
        if (size < 9) return 0;
        std::memcpy(&value, data + 1, sizeof value);
    } else {
        const std::string decimal(reinterpret_cast<const char*>(data + 1), size - 1);
        value = std::strtod(decimal.c_str(), nullptr);
    }

    const std::string text = vt::formatTwoDecimals(value);
    if (std::isnan(value)) {
        require(text == "nan", "nan", value, text);
        return 0;
    }
    if (std::isinf(value)) {
        require(text == (value < 0 ? "-inf" : "inf"), "infinity", value, text);
        return 0;
    }
    require(wellFormed(text), "form", value, text);
    require((text[0] == '-') == std::signbit(value), "sign", value, text);
    const double back = std::strtod(text.c_str(), nullptr);
    const double slack = 0.005 * (1 + 1e-15) + std::fabs(value) * 0x1p-52;
    require(std::fabs(back - value) <= slack, "reads back within half a hundredth", value, text);
    require(text == expectedText(value), "rounding rule", value, text);
    return 0;
}
