/*
 * Reads decimal quantities from text and builds the sort form of a key, either as one string or
 * split into an eight-byte head and a rest. Both ways start from the same shape, the filler in
 * front and whether a suffix ends the key, so a change to one must be made in the other. Two keys
 * are ordered by their heads first; the rests decide only between equal heads. Parsing a quantity
 * is separate from this, and nothing here keeps state between calls.
 */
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
};

// "12a" has two characters before its suffix, so the filler is 1; the empty key has no suffix and
// a filler of 3, the most there can be.
FormShape shapeOf(std::string_view key) {
    const bool suffix = !key.empty() && static_cast<unsigned char>(key.back()) > '9';
    const std::size_t numeric = key.size() - (suffix ? 1 : 0);
    const std::size_t filler = numeric < 3 ? 3 - numeric : 0;
    return {filler, suffix};
}

// Among the first three of the |size| characters at |form|, '!' is passed
// over; if the first other one is '0', it and all before it become 'z'.
template <typename Char>
void zeroToZ(Char* form, std::size_t size) {
    for (std::size_t i = 0; i < 3 && i < size; ++i) {
        if (form[i] == '!') continue;
        if (form[i] == '0') std::fill(form, form + i + 1, 'z');
        break;
    }
}

void appendKeySortForm(std::string& out, std::string_view key) {
    const FormShape shape = shapeOf(key);
    // Text already in |out| stays untouched: the zero rule sees only what is appended from here
    // on.
    const std::size_t base = out.size();
    out.append(shape.filler, '!');
    out.append(key);
    zeroToZ(out.data() + base, out.size() - base);
    if (!shape.suffix) out += '0';
}

constexpr std::size_t kHeadSize = 8;

// How much of |key| its form's head holds, and whether the closing "0"
// stands in the head too.
struct HeadShare {
    std::size_t fromKey;
    bool closingInHead;
};

HeadShare headShare(const FormShape& shape, std::string_view key) {
    // "12345678" fills the head by itself, so its closing "0" goes to the rest; "1234567" leaves
    // one place, which the "0" takes.
    const std::size_t fromKey = std::min(key.size(), kHeadSize - shape.filler);
    return {fromKey, !shape.suffix && fromKey == key.size() && shape.filler + fromKey < kHeadSize};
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
            // 19 digits always fit in 64 bits. Later ones are only counted, which sends the number
            // to from_chars below.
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
        // An exponent counts only with a digit in it: "5e" and "5e+" both read as 5.
        if (q > first) {
            p = q;
            exponent = true;
        }
    }
    double value = 0.0;
    // "1.25" becomes 125 / 100. The fraction never exceeds the count, so 15 also keeps the table
    // index in range.
    if (!exponent && count <= 15) {
        value = static_cast<double>(digits) / kPowersOfTen[fraction];
    } else {
        // Reading starts after the sign because from_chars accepts no '+'; the sign is applied at
        // the end.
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

std::string keySortForm(std::string_view record) {
    std::string form;
    appendKeySortForm(form, keyOf(record));
    return form;
}

// "7" has the form "!!70" and gives 0x2121373000000000.
std::uint64_t keySortHead(std::string_view key) {
    const FormShape shape = shapeOf(key);
    const HeadShare share = headShare(shape, key);
    unsigned char head[kHeadSize] = {};
    std::fill(head, head + shape.filler, '!');
    std::copy_n(key.data(), share.fromKey, head + shape.filler);
    std::size_t size = shape.filler + share.fromKey;
    if (share.closingInHead) head[size++] = '0';
    // The closing "0" never stands among the first three characters.
    zeroToZ(head, size);
    // Packed in halves of 32 bits, as a 32-bit processor does it at once.
    auto half = [&head](std::size_t at) {
        // Widened to unsigned before shifting: as an int, a first byte of 0x80 or more would turn
        // negative and spread ones when extended to 64 bits.
        return std::uint32_t{head[at]} << 24 | std::uint32_t{head[at + 1]} << 16 |
               std::uint32_t{head[at + 2]} << 8 | head[at + 3];
    };
    return std::uint64_t{half(0)} << 32 | half(4);
}

KeySortRest keySortRest(std::string_view key) {
    const FormShape shape = shapeOf(key);
    const HeadShare share = headShare(shape, key);
    // The key's characters can be used unchanged, since the 'z' rule touches only the first three
    // places, all in the head.
    return {key.substr(share.fromKey), !shape.suffix && !share.closingInHead};
}

int compareSortRests(const KeySortRest& a, const KeySortRest& b) {
    const std::size_t common = std::min(a.chars.size(), b.chars.size());
    if (const int c = a.chars.substr(0, common).compare(b.chars.substr(0, common)); c != 0)
        return c;
    // Past the shorter rest: its closing "0" or its end, against the other's.
    auto at = [](const KeySortRest& r, std::size_t i) -> int {
        if (i < r.chars.size()) return static_cast<unsigned char>(r.chars[i]);
        // The end counts as -1, below every character, so a form that is a prefix of another sorts
        // first.
        return i == r.chars.size() && r.closing ? '0' : -1;
    };
    // Ends at the latest when both rests are used up and both sides give -1.
    for (std::size_t i = common;; ++i) {
        const int x = at(a, i);
        const int y = at(b, i);
        if (x != y) return x < y ? -1 : 1;
        if (x < 0) return 0;
    }
}

}  // namespace vt
