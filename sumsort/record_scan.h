// The fast path through a quantity file's text: one line at a time, found
// with memchr, its key and its quantity read in place. The results are
// those of forEachTextLine, splitRecordLine and parseQuantity (records.h)
// on the same text; plain decimals ("12", "-0.25") are read here, anything
// else by parseQuantity.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "sumsort/records.h"

namespace vt {

// The quantity field that starts at |p| and ends at |end| or at the first
// space before it.
inline double scanQuantity(const char* p, const char* end) {
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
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
        const double value = static_cast<double>(digits) / kPowers[fraction];
        return negative ? -value : value;
    }
    const void* space = std::memchr(start, ' ', static_cast<std::size_t>(end - start));
    const char* const stop = space != nullptr ? static_cast<const char*>(space) : end;
    return parseQuantity(std::string_view(start, static_cast<std::size_t>(stop - start)));
}

// Calls fn(key, quantity) for each record of |text| (up to its end; a 0x1A
// is the caller's business), in order.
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

}  // namespace vt
