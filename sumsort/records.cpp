#include "sumsort/records.h"

#include <algorithm>
#include <charconv>
#include <cstring>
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

// Iterates the lines of |text| that hold a record: fn(line).
template <typename Fn>
void forEachLine(std::string_view text, Fn&& fn) {
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        const char* stop = lf != nullptr ? static_cast<const char*>(lf) : end;
        if (stop > p) fn(std::string_view(p, static_cast<std::size_t>(stop - p)));
        p = stop + 1;
    }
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
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        const std::size_t exponent = digitsFrom(text, j);
        if (exponent > 0) i = j + exponent;
    }
    double value = 0.0;
    const auto res =
        std::from_chars(text.data() + start, text.data() + i, value, std::chars_format::general);
    if (res.ec != std::errc() || !(value - value == 0.0)) return 0.0;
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

int compareRecordKeys(const Record& a, const Record& b) {
    // std::string_view compares chars as unsigned char (char_traits<char>).
    int c = a.form.compare(b.form);
    if (c == 0) c = a.key.compare(b.key);
    return (c > 0) - (c < 0);
}

void readRecordLines(std::string_view text, RecordArray& out) {
    std::size_t count = 0;
    std::size_t formBytes = 0;
    forEachLine(text, [&](std::string_view line) {
        ++count;
        formBytes += shapeOf(keyOf(line)).size;
    });
    out.records.clear();
    out.forms.clear();
    out.records.reserve(count);
    out.forms.reserve(formBytes);
    // The forms' buffer is reserved in full, so views into it stay valid.
    forEachLine(text, [&](std::string_view line) {
        const RecordFields fields = splitRecordLine(line);
        const std::size_t at = out.forms.size();
        appendKeySortForm(out.forms, fields.key);
        Record record;
        record.form = std::string_view(out.forms).substr(at);
        record.key = fields.key;
        record.quantity = fields.quantity;
        record.index = fields.index;
        out.records.push_back(record);
    });
}

void sortRecords(RecordArray& array) {
    std::sort(array.records.begin(), array.records.end(), [](const Record& a, const Record& b) {
        const int c = compareRecordKeys(a, b);
        if (c != 0) return c < 0;
        return a.key.data() < b.key.data();
    });
}

}  // namespace vt
