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

// The position of the first space at or after |from|, or the text's size.
// Fields are short: a plain loop beats a library search here.
std::size_t spaceIn(std::string_view text, std::size_t from) {
    while (from < text.size() && text[from] != ' ') ++from;
    return from;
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
        // Up to 15 digits: they and the power of ten are exact doubles, so
        // one division gives the correctly rounded value.
        static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        value = static_cast<double>(digits) / kPowers[fraction];
    } else {
        const auto res = std::from_chars(start, p, value, std::chars_format::general);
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

double parseSum(std::string_view text) {
    if (text == "inf") return std::numeric_limits<double>::infinity();
    if (text == "-inf") return -std::numeric_limits<double>::infinity();
    return parseQuantity(text);
}

RecordFields splitRecordLine(std::string_view record, QuantityField field) {
    RecordFields fields;
    const std::size_t first = spaceIn(record, 0);
    fields.key = record.substr(0, first);
    if (first == record.size()) return fields;
    const std::size_t second = spaceIn(record, first + 1);
    const std::string_view quantity = record.substr(first + 1, second - first - 1);
    fields.quantity = field == QuantityField::sum ? parseSum(quantity) : parseQuantity(quantity);
    if (second < record.size()) fields.index = parseInteger(record.substr(second + 1));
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

std::uint64_t sortHead(std::string_view form) {
    std::uint64_t head = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        const auto c = i < form.size() ? static_cast<unsigned char>(form[i]) : 0u;
        head = head << 8 | c;
    }
    return head;
}

int compareRecordKeys(const RecordKey& a, const RecordKey& b) {
    if (a.head != b.head) return a.head < b.head ? -1 : 1;
    // std::string_view compares chars as unsigned char (char_traits<char>).
    int c = a.form.compare(b.form);
    if (c == 0) c = a.key.compare(b.key);
    return (c > 0) - (c < 0);
}

}  // namespace vt
