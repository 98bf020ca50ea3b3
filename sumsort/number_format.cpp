#include "sumsort/number_format.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "sumsort/powers_of_ten.h"

namespace vt {

namespace {

// 10^d for d = 0, -1, -2, -3.
constexpr double kFractions[] = {1e0, 1e-1, 1e-2, 1e-3};

constexpr std::uint64_t powerOf(std::uint64_t base, int n) {
    std::uint64_t result = 1;
    for (int i = 0; i < n; ++i) result *= base;
    return result;
}

template <std::uint64_t Base, std::size_t... N>
constexpr auto powers(std::index_sequence<N...>) {
    return std::array<std::uint64_t, sizeof...(N)>{powerOf(Base, static_cast<int>(N))...};
}

constexpr auto kPowersOfFive = powers<5>(std::make_index_sequence<21>());
constexpr auto kPowersOfTenInt = powers<10>(std::make_index_sequence<20>());

// An unsigned 128-bit number as two 64-bit halves.
struct Wide {
    std::uint64_t high;
    std::uint64_t low;
};

Wide multiply(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t a0 = a & 0xFFFFFFFFu, a1 = a >> 32;
    const std::uint64_t b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
    const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const std::uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
    return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | (p00 & 0xFFFFFFFFu)};
}

// |value| rounded to 17 significant digits as an integer N with
// N / 10^|scale| the rounded value, for 0.001 <= value < 1e15. Exact: value
// is m * 2^e, and N = m * 5^scale / 2^(-e - scale), rounded half to even.
std::uint64_t seventeenDigits(double value, int& scale) {
    // A normal double: 53-bit mantissa with its leading bit, binary exponent.
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | std::uint64_t{1} << 52;
    const int exponent = static_cast<int>(bits >> 52 & 0x7FF) - 1075;
    // Digits before the point (0, -1, -2 for 0.1.., 0.01.., 0.001..): from
    // the binary exponent (1233 / 4096 is just above log10 2), then checked.
    const int binary = exponent + 52;
    int digits = binary >= 0 ? ((binary * 1233) >> 12) + 1 : -((-binary * 1233) >> 12);
    if (digits >= 1 && digits < 16 && value >= kPowersOfTen[digits]) ++digits;
    if (digits < 1 && value >= kFractions[-digits]) ++digits;
    scale = 17 - digits;
    const std::uint64_t five = kPowersOfFive[scale];
    const Wide product = multiply(mantissa, five);
    // In this range the product is below 2^98 and the shift between 1 and
    // 43, so the quotient fits in 64 bits and the rest in the low half.
    const int shift = -exponent - scale;
    std::uint64_t n = (product.low >> shift) | (product.high << (64 - shift));
    const std::uint64_t rest = product.low & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t halfway = std::uint64_t{1} << (shift - 1);
    const bool above = rest > halfway;
    const bool half = rest == halfway;
    if (above || (half && (n & 1) != 0)) ++n;
    return n;
}

// |x| / 100, and the rest in |rest|: in 32 bits where |x| fits them, which
// a 32-bit processor divides by one multiplication (64 bits take several).
std::uint64_t divideByHundred(std::uint64_t x, std::uint32_t& rest) {
    if (x <= 0xFFFFFFFFu) {
        const auto narrow = static_cast<std::uint32_t>(x);
        rest = narrow % 100;
        return narrow / 100;
    }
    rest = static_cast<std::uint32_t>(x % 100);
    return x / 100;
}

}  // namespace

std::uint64_t hundredthsOfSeventeenDigits(double magnitude) {
    int scale = 0;
    const std::uint64_t n = seventeenDigits(magnitude, scale);
    // Hundredths, and the third decimal that rounds them.
    const std::uint64_t divisor = kPowersOfTenInt[static_cast<std::size_t>(scale - 2)];
    std::uint64_t hundredths = n / divisor;
    if (scale > 2 && n / (divisor / 10) % 10 >= 5) ++hundredths;
    return hundredths;
}

char* writeHundredths(char* out, bool negative, std::uint64_t hundredths) {
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    // From the last digit back, two at a time, into |text|, which is then
    // copied whole: a copy of a fixed size costs less than counting the
    // digits first.
    char text[2 * kTwoDecimalsRoom];
    char* const end = text + kTwoDecimalsRoom;
    char* p = end - 3;
    std::uint32_t pair = 0;
    std::uint64_t whole = divideByHundred(hundredths, pair);
    std::memcpy(p + 1, kPairs + 2 * pair, 2);
    *p = '.';
    while (whole >= 100) {
        whole = divideByHundred(whole, pair);
        p -= 2;
        std::memcpy(p, kPairs + 2 * pair, 2);
    }
    if (whole >= 10) {
        p -= 2;
        std::memcpy(p, kPairs + 2 * whole, 2);
    } else {
        *--p = static_cast<char>('0' + whole);
    }
    if (negative) *--p = '-';
    std::memcpy(out, p, kTwoDecimalsRoom);
    return out + (end - p);
}

char* writeTwoDecimals(char* out, double value) {
    const std::uint64_t hundredths = hundredthsOf(value);
    if (hundredths == kNoHundredths) return nullptr;
    return writeHundredths(out, std::signbit(value), hundredths);
}

void appendTwoDecimals(std::string& out, double value) {
    char quick[kTwoDecimalsRoom];
    if (char* end = writeTwoDecimals(quick, value)) {
        out.append(quick, end);
        return;
    }
    if (std::isnan(value)) {
        out += "nan";
        return;
    }
    if (std::signbit(value)) out += '-';
    const double magnitude = std::fabs(value);
    if (std::isinf(magnitude)) {
        out += "inf";
        return;
    }

    // d.dddddddddddddddde±x: the 17 significant digits and the exponent.
    char sci[32];
    const auto res =
        std::to_chars(sci, sci + sizeof sci, magnitude, std::chars_format::scientific, 16);
    int exponent = 0;
    const char* e = res.ptr;
    while (*(e - 1) != 'e') --e;
    std::from_chars(e + (*e == '+' ? 1 : 0), res.ptr, exponent);
    char digits[17];
    digits[0] = sci[0];
    for (int i = 1; i < 17; ++i) digits[i] = sci[i + 1];

    // The value is digits[0..17) with |whole| of them before the point; a
    // digit at a position beyond those is 0. Positions below 0 are leading
    // zeros. Keep the whole part and two decimals; the third decimal rounds.
    const int whole = exponent + 1;
    auto digitAt = [&](int position) {
        return position >= 0 && position < 17 ? digits[position] - '0' : 0;
    };
    const int kept = (whole > 0 ? whole : 1) + 2;  // digits written, before any carry
    const int first = whole > 0 ? 0 : whole - 1;   // position of the first written digit
    char text[400];
    for (int i = 0; i < kept; ++i) text[i] = static_cast<char>('0' + digitAt(first + i));
    bool carry = digitAt(first + kept) >= 5;
    for (int i = kept - 1; carry && i >= 0; --i) {
        carry = text[i] == '9';
        text[i] = carry ? '0' : static_cast<char>(text[i] + 1);
    }
    if (carry) out += '1';
    out.append(text, static_cast<std::size_t>(kept - 2));
    out += '.';
    out.append(text + kept - 2, 2);
}

std::string formatTwoDecimals(double value) {
    std::string out;
    appendTwoDecimals(out, value);
    return out;
}

}  // namespace vt
