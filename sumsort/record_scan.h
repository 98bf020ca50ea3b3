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

// The quantity field that starts at |p| and ends at |end| or at the first
// space before it.
inline double scanQuantity(const char* p, const char* end) {
    const char* const start = p;
    const bool negative = p < end && *p == '-';
    if (negative) ++p;
    std::uint64_t digits = 0;
    int count = 0;
    while (p < end && static_cast<unsigned char>(*p - '0') < 10) {
        digits = digits * 10 + static_cast<std::uint64_t>(*p++ - '0');
        ++count;
    }
    int fraction = 0;
    if (p < end && *p == '.') {
        ++p;
        while (p < end && static_cast<unsigned char>(*p - '0') < 10) {
            digits = digits * 10 + static_cast<std::uint64_t>(*p++ - '0');
            ++fraction;
        }
        count += fraction;
    }
    if (count > 0 && count <= 15 && (p == end || *p == ' ')) {
        // Up to 15 digits and the power of ten are exact doubles: one
        // division gives the correctly rounded value.
        const double value = static_cast<double>(digits) / kPowersOfTen[fraction];
        return negative ? -value : value;
    }
    const void* space = std::memchr(start, ' ', static_cast<std::size_t>(end - start));
    const char* const stop = space != nullptr ? static_cast<const char*>(space) : end;
    return parseQuantity(std::string_view(start, static_cast<std::size_t>(stop - start)));
}

// Calls fn(key, quantity) for each record of |text| (up to its end; a 0x1A
// is the caller's business), in order, finding each line's end and its
// first space with memchr.
template <typename Fn>
void forEachRecord(std::string_view text, Fn&& fn) {
    const char* p = text.data();
    const char* const last = p + text.size();
    while (p < last) {
        const char* const start = p;
        const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(last - p));
        const char* end;
        if (lf != nullptr) {
            end = static_cast<const char*>(lf);
            p = end + 1;
            if (end > start && end[-1] == '\r') --end;
        } else {
            end = last;
            p = last;
        }
        if (end == start) continue;
        const void* space = std::memchr(start, ' ', static_cast<std::size_t>(end - start));
        if (space == nullptr) {
            fn(std::string_view(start, static_cast<std::size_t>(end - start)), 0.0);
            continue;
        }
        const char* const keyEnd = static_cast<const char*>(space);
        fn(std::string_view(start, static_cast<std::size_t>(keyEnd - start)),
           scanQuantity(keyEnd + 1, end));
    }
}

namespace record_scan {

constexpr std::uint64_t kOnes = 0x0101010101010101u;

// The high bit of each byte of |w| that is |c|, exact up to the first such
// byte in memory order; bytes after it may be marked too.
inline std::uint64_t bytesEqual(std::uint64_t w, char c) {
    const std::uint64_t x = w ^ (kOnes * static_cast<unsigned char>(c));
    return (x - kOnes) & ~x & (kOnes << 7);
}

}  // namespace record_scan

// Marks a callback of forEachPaddedRecord, written after its parameter
// list, to be compiled into the loop, however large.
#if defined(__GNUC__) || defined(__clang__)
#define VT_RECORD_CALLBACK __attribute__((always_inline))
#else
#define VT_RECORD_CALLBACK
#endif

// The same as forEachRecord, for a text followed by at least 8 readable
// bytes (of any value): spaces and line feeds are looked for 8 bytes at a
// time, and a plain decimal that ends its line tells where the line ends.
template <typename Fn>
void forEachPaddedRecord(std::string_view text, Fn&& fn) {
    using record_scan::bytesEqual;
    const char* p = text.data();
    const char* const last = p + text.size();
    while (p < last) {
        const char* const start = p;
        // The first space or line feed, or |last|.
        const char* hit = p;
        for (;;) {
            const std::uint64_t w = loadWord(hit);
            const std::uint64_t found = bytesEqual(w, ' ') | bytesEqual(w, '\n');
            if (found != 0) {
                hit += std::countr_zero(found) >> 3;
                break;
            }
            hit += 8;
            if (hit >= last) break;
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
        const char* q = hit + 1;
        const bool negative = q < last && *q == '-';
        if (negative) ++q;
        std::uint64_t digits = 0;
        int count = 0;
        while (q < last && static_cast<unsigned char>(*q - '0') < 10) {
            digits = digits * 10 + static_cast<std::uint64_t>(*q++ - '0');
            ++count;
        }
        int fraction = 0;
        if (q < last && *q == '.') {
            ++q;
            while (q < last && static_cast<unsigned char>(*q - '0') < 10) {
                digits = digits * 10 + static_cast<std::uint64_t>(*q++ - '0');
                ++fraction;
            }
            count += fraction;
        }
        const char* next = nullptr;
        if (q == last) {
            next = last;
        } else if (*q == '\n') {
            next = q + 1;
        } else if (*q == '\r' && q + 1 < last && q[1] == '\n') {
            next = q + 2;
        }
        if (next != nullptr && count > 0 && count <= 15) {
            const double value = static_cast<double>(digits) / kPowersOfTen[fraction];
            p = next;
            fn(key, negative ? -value : value);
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
