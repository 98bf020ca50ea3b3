#include "sumsort/records.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <system_error>

namespace vt {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t digitsFrom(std::string_view text, std::size_t at) {
    std::size_t end = at;
    while (end < text.size() && isDigit(text[end])) ++end;
    return end - at;
}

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
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const std::size_t start = i;
    const std::size_t whole = digitsFrom(text, i);
    i += whole;
    std::size_t fraction = 0;
    if (i < text.size() && text[i] == '.') {
        fraction = digitsFrom(text, i + 1);
        if (whole + fraction > 0) i += 1 + fraction;
    }
    if (whole + fraction == 0) return 0.0;
    bool exponent = false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        const std::size_t digits = digitsFrom(text, j);
        if (digits > 0) {
            i = j + digits;
            exponent = true;
        }
    }
    double value = 0.0;
    if (!exponent && whole + fraction <= 15) {
        // Up to 15 digits: they and the power of ten are exact doubles, so
        // one division gives the correctly rounded value.
        static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        std::int64_t digits = 0;
        for (std::size_t j = start; j < i; ++j) {
            if (text[j] != '.') digits = digits * 10 + (text[j] - '0');
        }
        value = static_cast<double>(digits) / kPowers[fraction];
    } else {
        const auto res = std::from_chars(text.data() + start, text.data() + i, value,
                                         std::chars_format::general);
        if (res.ec != std::errc() || !(value - value == 0.0)) return 0.0;
    }
    return negative ? -value : value;
}

std::int32_t parseInteger(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t value = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        value = std::min(value * 10 + (text[i] - '0'), kLimit);
    }
    if (negative) value = -value;
    value = std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                     std::numeric_limits<std::int32_t>::max());
    return static_cast<std::int32_t>(value);
}

RecordFields splitRecordLine(std::string_view record) {
    RecordFields fields;
    const std::size_t first = record.find(' ');
    fields.key = record.substr(0, first);
    if (first == std::string_view::npos) return fields;
    const std::string_view rest = record.substr(first + 1);
    const std::size_t second = rest.find(' ');
    fields.quantity = parseQuantity(rest.substr(0, second));
    if (second != std::string_view::npos) fields.index = parseInteger(rest.substr(second + 1));
    return fields;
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

int compareRecordKeys(const RecordKey& a, const RecordKey& b) {
    if (a.head != b.head) return a.head < b.head ? -1 : 1;
    // std::string_view compares chars as unsigned char (char_traits<char>).
    int c = a.form.compare(b.form);
    if (c == 0) c = a.key.compare(b.key);
    return (c > 0) - (c < 0);
}

}  // namespace vt
