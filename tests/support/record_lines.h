// The plain reading of a quantity file's text, line by line, that the
// summation's own scans (sumsort/record_scan.h) are checked against: a line
// ends at a line feed, less one carriage return before it; an empty line is
// no record; the key is the text up to the first space (the whole line when
// it has none, the quantity then 0) and the quantity is parseQuantity of the
// text between the first space and the next one. A 0x1A is the caller's.
#pragma once

#include <string>
#include <string_view>

#include "sumsort/records.h"

namespace vt::test {

// Calls fn(line) for each line of |text| in order, without its line end.
// The last line need not have a line end; a text that ends with one has no
// empty line after it. Empty lines are passed too.
template <typename Fn>
void forEachLine(std::string_view text, Fn&& fn) {
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        if (lf == std::string_view::npos) {
            fn(line);
            return;
        }
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        fn(line);
        text.remove_prefix(lf + 1);
    }
}

struct RecordFields {
    std::string_view key;
    double quantity = 0.0;
};

// The fields of one record line (without its line end).
inline RecordFields splitRecordLine(std::string_view line) {
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos) return {line, 0.0};
    const std::string_view rest = line.substr(space + 1);
    return {line.substr(0, space), parseQuantity(rest.substr(0, rest.find(' ')))};
}

// Calls fn(key, quantity) for each record of |text|, in order.
template <typename Fn>
void forEachRecordLine(std::string_view text, Fn&& fn) {
    forEachLine(text, [&](std::string_view line) {
        if (line.empty()) return;
        const RecordFields fields = splitRecordLine(line);
        fn(fields.key, fields.quantity);
    });
}

}  // namespace vt::test
