// The parsing floor's walk through a quantity file's text: each line's end
// and its first space found with memchr, the quantity read by the
// summation's own plain-decimal path (sumsort/record_scan.h).
#pragma once

#include <cstring>
#include <string_view>

#include "sumsort/record_scan.h"

namespace vt::bench {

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

}  // namespace vt::bench
