#include "sumsort/records.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <system_error>

#include "sumsort/powers_of_ten.h"

namespace vt {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view keyOf(std::string_view record) { return record.substr(0, record.find(' ')); }

struct FormShape {
    std::size_t filler;
    bool suffix;
    std::size_t size;
};

FormShape shapeOf(std::string_view key) {
    const bool suffix = !key.empty() && static_cast<unsigned char>(key.back()) > '9';
    const std::size_t numeric = key.size() - (suffix ? 1 : 0);
    const std::size_t filler = numeric < 3 ? 3 - numeric : 0;
    return {filler, suffix, filler + key.size() + (suffix ? 0 : 1)};
}

}  // namespace

double parseQuantity(std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end && isBlank(*p)) ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    // Digits with at most one point; the value of the first 19 of them.
    const char* const start = p;
    std::uint64_t digits = 0;
    int count = 0;
    int fraction = 0;
    bool point = false;
    for (; p < end; ++p) {
        if (isDigit(*p)) {
            if (count < 19) digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
            ++count;
            if (point) ++fraction;
        } else if (*p == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (count == 0) return 0.0;
    bool exponent = false;
    if (p < end && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q < end && (*q == '+' || *q == '-')) ++q;
        const char* const first = q;
        while (q < end && isDigit(*q)) ++q;
        if (q > first) {
            p = q;
            exponent = true;
        }
    }
    double value = 0.0;
    if (!exponent && count <= 15) {
        value = static_cast<double>(digits) / kPowersOfTen[fraction];
    } else {
        const auto res = std::from_chars(start, p, value, std::chars_format::general);
        if (res.ec != std::errc() || !(value - value == 0.0)) return 0.0;
    }
    return negative ? -value : value;
}

double parseSum(std::string_view text) {
    if (text == "inf") return std::numeric_limits<double>::infinity();
    if (text == "-inf") return -std::numeric_limits<double>::infinity();
    return parseQuantity(text);
}

void appendKeySortForm(std::string& out, std::string_view key) {
    const FormShape shape = shapeOf(key);
    const std::size_t base = out.size();
    out.append(shape.filler, '!');
    out.append(key);
    for (std::size_t i = base; i < base + 3 && i < out.size(); ++i) {
        if (out[i] == '!') continue;
        if (out[i] == '0')
            std::fill(out.begin() + static_cast<std::ptrdiff_t>(base),
                      out.begin() + static_cast<std::ptrdiff_t>(i + 1), 'z');
        break;
    }
    if (!shape.suffix) out += '0';
}

std::string keySortForm(std::string_view record) {
    std::string form;
    appendKeySortForm(form, keyOf(record));
    return form;
}

std::uint64_t sortHead(std::string_view form) {
    std::uint64_t head = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        const auto c = i < form.size() ? static_cast<unsigned char>(form[i]) : 0u;
        head = head << 8 | c;
    }
    return head;
}

}  // namespace vt
