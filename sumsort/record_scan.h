// The fast paths through a quantity file's text: one line at a time, its
// key and its quantity read in place (records.h tells what a record line
// holds). Plain decimals ("12", "-0.25") are read here, anything else by
// parseQuantity.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "sumsort/powers_of_ten.h"
#include "sumsort/records.h"
#include "sumsort/words.h"

namespace vt {

// A plain decimal ("12", "-0.25") read from |p| on, as far as its sign,
// digits and point go, never past |end|.
struct PlainDecimal {
    const char* stop;  // the first byte not taken
    bool negative;
    std::uint64_t digits;  // all its digits as one integer
    int count;             // how many digits
    int fraction;          // how many of them follow the point

    // Up to 15 digits and the power of ten are exact doubles: one division
    // gives the correctly rounded value.
    bool exact() const { return count > 0 && count <= 15; }
    double value() const {
        const double v = static_cast<double>(digits) / kPowersOfTen[fraction];
        return negative ? -v : v;
    }
};

inline PlainDecimal readPlainDecimal(const char* p, const char* end) {
    PlainDecimal d{p, false, 0, 0, 0};
    d.negative = p < end && *p == '-';
    if (d.negative) ++p;
    while (p < end && static_cast<unsigned char>(*p - '0') < 10) {
        d.digits = d.digits * 10 + static_cast<std::uint64_t>(*p++ - '0');
        ++d.count;
    }
    if (p < end && *p == '.') {
        ++p;
        while (p < end && static_cast<unsigned char>(*p - '0') < 10) {
            d.digits = d.digits * 10 + static_cast<std::uint64_t>(*p++ - '0');
            ++d.fraction;
        }
        d.count += d.fraction;
    }
    d.stop = p;
    return d;
}

// The quantity field that starts at |p| and ends at |end| or at the first
// space before it.
inline double scanQuantity(const char* p, const char* end) {
    const PlainDecimal d = readPlainDecimal(p, end);
    if (d.exact() && (d.stop == end || *d.stop == ' ')) return d.value();
    const void* space = std::memchr(p, ' ', static_cast<std::size_t>(end - p));
    const char* const stop = space != nullptr ? static_cast<const char*>(space) : end;
    return parseQuantity(std::string_view(p, static_cast<std::size_t>(stop - p)));
}

namespace record_scan {

constexpr std::uint64_t kOnes = 0x0101010101010101u;

// The high bit of each byte of |w| that is |c|, exact up to the first such
// byte in memory order; bytes after it may be marked too.
inline std::uint64_t bytesEqual(std::uint64_t w, char c) {
    const std::uint64_t x = w ^ (kOnes * static_cast<unsigned char>(c));
    return (x - kOnes) & ~x & (kOnes << 7);
}

// The high bit of each byte of |w| below |c| (at most 0x80), exact up to
// the first such byte in memory order; bytes after it may be marked too.
inline std::uint64_t bytesBelow(std::uint64_t w, char c) {
    return (w - kOnes * static_cast<unsigned char>(c)) & ~w & (kOnes << 7);
}

// The first byte from |p| on that |marks| marks, a word at a time, or a
// place at or past |last| where none before it is.
template <typename Marks>
const char* firstMarked(const char* p, const char* last, Marks marks) {
    for (;;) {
        const std::uint64_t found = marks(loadWord(p));
        if (found != 0) return p + (std::countr_zero(found) >> 3);
        p += 8;
        if (p >= last) return p;
    }
}

}  // namespace record_scan

// Marks a callback of forEachPaddedRecord, written after its parameter
// list, to be compiled into the loop, however large.
#if defined(__GNUC__) || defined(__clang__)
#define VT_RECORD_CALLBACK __attribute__((always_inline))
#else
#define VT_RECORD_CALLBACK
#endif

// Calls fn(key, quantity) for each record of |text| (up to its end; a 0x1A
// is the caller's business), in order. The text is followed by at least 8
// readable bytes (of any value): spaces and line feeds are looked for 8
// bytes at a time, and a plain decimal that ends its line tells where the
// line ends.
template <typename Fn>
void forEachPaddedRecord(std::string_view text, Fn&& fn) {
    using record_scan::bytesBelow;
    using record_scan::bytesEqual;
    using record_scan::firstMarked;
    const char* p = text.data();
    const char* const last = p + text.size();
    while (p < last) {
        const char* const start = p;
        // The first space or line feed, or |last|: the first byte below '!'
        // (one test a word where two would find the two), and where that is
        // neither, the two looked for again.
        const char* hit = firstMarked(p, last, [](std::uint64_t w) { return bytesBelow(w, '!'); });
        if (*hit != ' ' && hit < last && *hit != '\n') {
            hit = firstMarked(
                p, last, [](std::uint64_t w) { return bytesEqual(w, ' ') | bytesEqual(w, '\n'); });
        }
        if (hit >= last) {
            fn(std::string_view(start, static_cast<std::size_t>(last - start)), 0.0);
            return;
        }
        if (*hit == '\n') {
            // A line without a space: all key.
            const char* end = hit > start && hit[-1] == '\r' ? hit - 1 : hit;
            p = hit + 1;
            if (end != start)
                fn(std::string_view(start, static_cast<std::size_t>(end - start)), 0.0);
            continue;
        }
        const std::string_view key(start, static_cast<std::size_t>(hit - start));
        // A plain decimal right after the space, ended by the line's end.
        const PlainDecimal d = readPlainDecimal(hit + 1, last);
        // The bytes at the decimal's end, read two at once (past |last| they
        // are padding and only the end itself counts).
        const char* const q = d.stop;
        std::uint16_t two;
        std::memcpy(&two, q, 2);
        const char* next = nullptr;
        if (two == ('\n' << 8 | '\r') && q + 2 <= last) {
            next = q + 2;
        } else if (q == last) {
            next = last;
        } else if ((two & 0xFF) == '\n') {
            next = q + 1;
        }
        if (next != nullptr && d.exact()) {
            p = next;
            fn(key, d.value());
            continue;
        }
        // Anything else: the line's end, then the field the long way.
        const void* lf = std::memchr(hit, '\n', static_cast<std::size_t>(last - hit));
        const char* end = last;
        p = last;
        if (lf != nullptr) {
            end = static_cast<const char*>(lf);
            p = end + 1;
            if (end[-1] == '\r') --end;
        }
        fn(key, scanQuantity(hit + 1, end));
    }
}

}  // namespace vt
