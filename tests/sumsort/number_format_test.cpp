// The two-decimal numbers of the report, against a table and against the
// exact decimal value of each double.
#include "sumsort/number_format.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using vt::formatTwoDecimals;

// Halves go away from zero, so 0.125 gives 0.13 and -0.125 gives -0.13. A negative value that
// rounds to zero keeps its sign.
TEST(FormatTwoDecimals, Table) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0.00"},
        {-0.0, "-0.00"},
        {-0.001, "-0.00"},
        {-0.0025, "-0.00"},
        {0.125, "0.13"},
        {-0.125, "-0.13"},
        {2.675, "2.67"},  // 2.67499999999999982236431605997495353221893310546875
        {1.005, "1.00"},
        {0.005, "0.01"},  // 0.005000000000000000104...
        {0.045, "0.04"},
        // 0.99499999999999999555910790149937 has 17 digits 0.99500000000000000.
        {0.995, "1.00"},
        {9.995, "9.99"},
        {1.75, "1.75"},
        {1.5, "1.50"},
        {12.0, "12.00"},
        {999.999, "1000.00"},
        {-999.995, "-1000.00"},  // -999.9950000000000045...
        {1e-300, "0.00"},
        {4.9e-324, "0.00"},
        {123456.785, "123456.79"},
        {1e15, "1000000000000000.00"},
        // 1125899906842624.25 holds 18 digits: the 17th is rounded to even.
        {1125899906842624.25, "1125899906842624.20"},
        {1125899906842624.75, "1125899906842624.80"},
        {1e20, "100000000000000000000.00"},
        {123456789012345678901.0, "123456789012345680000.00"},
        {-1e21, "-1000000000000000000000.00"},
        {inf, "inf"},
        {-inf, "-inf"},
        {std::nan(""), "nan"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatTwoDecimals(c.value), c.text) << c.value;
    // The 17 digits and 292 zeros make the 309 digits that the largest double has before its
    // point.
    EXPECT_EQ(formatTwoDecimals(DBL_MAX), "17976931348623157" + std::string(292, '0') + ".00");
}

// The exact decimal value of a finite positive double: its digits and the
// number of them before the point.
struct Decimal {
    std::string digits;
    long point;
};

// Writes x as a 53-bit integer times a power of two and carries that power out on decimal digits.
// Halving is done as times 5 with one more decimal place, since 1/2 = 5/10. For 0.125 the integer
// is 2^52 and the exponent -55, which gives 125 followed by 52 zeros; 55 digits less 55 places put
// the point at 0, so 0.125. Zero would give no digits, and the caller handles it before.
Decimal exactDecimal(double x) {
    int exp2 = 0;
    const double frac = std::frexp(x, &exp2);
    auto mantissa = static_cast<std::uint64_t>(std::ldexp(frac, 53));
    exp2 -= 53;
    // Digits of an unsigned big number, least significant first, base 10.
    std::vector<int> n;
    for (; mantissa != 0; mantissa /= 10) n.push_back(static_cast<int>(mantissa % 10));
    // With factors 2 and 5 the carry stays at 4 or less, as 9 * 5 + 4 = 49, and what is left after
    // the top digit becomes a new digit.
    auto multiply = [&n](int by) {
        int carry = 0;
        for (int& d : n) {
            const int v = d * by + carry;
            d = v % 10;
            carry = v / 10;
        }
        for (; carry != 0; carry /= 10) n.push_back(carry % 10);
    };
    long scale = 0;  // value = n / 10^scale
    for (; exp2 > 0; --exp2) multiply(2);
    for (; exp2 < 0; ++exp2, ++scale) multiply(5);
    std::string digits;
    for (auto d = n.rbegin(); d != n.rend(); ++d) digits += static_cast<char>('0' + *d);
    return {digits, static_cast<long>(digits.size()) - scale};
}

// The reference: exact value, to 17 significant digits (ties to even), then
// the third decimal rounds half up.
std::string referenceFormat(double value) {
    const bool negative = std::signbit(value);
    const double x = std::fabs(value);
    std::string sign = negative ? "-" : "";
    if (x == 0.0) return sign + "0.00";
    Decimal d = exactDecimal(x);
    std::size_t lead = d.digits.find_first_not_of('0');
    d.digits.erase(0, lead);
    d.point -= static_cast<long>(lead);
    // This first rounding can decide the second: the double 0.995 lies just below its name,
    // becomes 0.99500000000000000 here and then rounds up to 1.00.
    if (d.digits.size() > 17) {
        const std::string rest = d.digits.substr(17);
        d.digits.resize(17);
        const bool above = rest[0] > '5' ||
                           (rest[0] == '5' && rest.find_first_not_of('0', 1) != std::string::npos);
        // An exact tie goes to the even digit: 1125899906842624.25 keeps its 17th digit 2, while
        // in 1125899906842624.75 the odd 7 becomes 8.
        const bool tie = rest[0] == '5' && !above;
        if (above || (tie && (d.digits.back() - '0') % 2 == 1)) {
            int i = 16;
            while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9') {
                d.digits[static_cast<std::size_t>(i--)] = '0';
            }
            // All 17 digits were nines and are now zeros. A leading 1 goes in front, the last zero
            // goes so that 17 remain, and the point moves one place right.
            if (i < 0) {
                d.digits.insert(0, "1");
                d.digits.pop_back();
                ++d.point;
            } else {
                ++d.digits[static_cast<std::size_t>(i)];
            }
        }
    }
    // Fixed point with three decimals, the third deciding.
    std::string fixed = d.digits;
    long point = d.point;
    // Small values get zeros in front until one digit stands before the point. For 0.005 the point
    // is -2, so three zeros go in and the digits start 0005.
    if (point < 1) {
        fixed.insert(0, static_cast<std::size_t>(1 - point), '0');
        point = 1;
    }
    const auto whole = static_cast<std::size_t>(point);
    if (fixed.size() < whole + 3) fixed.append(whole + 3 - fixed.size(), '0');
    // Cutting the rest is harmless, because rounding half up depends on the third decimal alone.
    fixed.resize(whole + 3);
    long long carry = fixed[whole + 2] >= '5' ? 1 : 0;
    fixed.pop_back();
    for (std::size_t i = fixed.size(); i-- > 0 && carry != 0;) {
        if (fixed[i] == '9') {
            fixed[i] = '0';
        } else {
            ++fixed[i];
            carry = 0;
        }
    }
    // The carry ran through all digits: 9.999 is cut to 999, becomes 000, and the 1 in front makes
    // it 10.00.
    if (carry != 0) fixed.insert(0, "1");
    std::size_t first = 0;
    while (first + 3 < fixed.size() && fixed[first] == '0') ++first;
    // At least three digits are left, so there is always one before the point, even if it is a
    // zero.
    const std::string body = fixed.substr(first);
    return sign + body.substr(0, body.size() - 2) + "." + body.substr(body.size() - 2);
}

// Compares the formatter with the slow reference where the two are most likely to part: at the
// rounding boundaries, at their nearest doubles, and on random values over many magnitudes.
TEST(FormatTwoDecimals, AgreesWithTheExactDecimalValue) {
    std::vector<double> values;
    // Every value of three decimals (the rounding boundaries) and its
    // neighbours on both sides.
    for (int k = -3000; k <= 30000; ++k) {
        const double v = k / 1000.0;
        values.push_back(v);
        values.push_back(std::nextafter(v, -1e300));
        values.push_back(std::nextafter(v, 1e300));
    }
    // Halves between two hundredths from 1e3 to about 3e12, where 17 digits
    // keep 13 down to 4 decimals, and the doubles just below and above them.
    for (double whole = 1e3; whole < 1e13; whole *= 7.3) {
        for (int h = 0; h < 100; h += 7) {
            const double v = std::floor(whole) + (h + 0.5) / 100.0;
            double below = v, above = v;
            for (int step = 0; step < 40; ++step) {
                below = std::nextafter(below, 0.0);
                above = std::nextafter(above, 1e300);
                values.push_back(below);
                values.push_back(above);
            }
            values.push_back(v);
        }
    }
    // The fixed seed repeats the same values on each run with the same library, so a mismatch can
    // be looked at again.
    std::mt19937_64 random(20240611);
    std::uniform_real_distribution<double> unit(1.0, 10.0);
    std::uniform_int_distribution<int> power(-6, 24);
    for (int i = 0; i < 20000; ++i) values.push_back(unit(random) * std::pow(10.0, power(random)));
    for (int i = 0; i < 2000; ++i) {
        // Shifting by 11 leaves 53 bits, which a double holds exactly. Dividing by up to 2^11 then
        // gives large values with binary fractions, where the 17-digit rounding comes into play.
        values.push_back(std::ldexp(static_cast<double>(random() >> 11), -(i % 12)));
    }
    int mismatches = 0;
    for (double v : values) {
        const std::string expected = referenceFormat(v);
        const std::string actual = formatTwoDecimals(v);
        // Each mismatch is counted but just the first ten are printed, so a broad failure does not
        // flood the output.
        if (expected != actual && ++mismatches <= 10) {
            ADD_FAILURE() << v << ": " << actual << " instead of " << expected;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
