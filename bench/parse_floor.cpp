/*
 * Passes each piece of whole lines from one shared LineReader to forEachRecord and sums the
 * quantities, stopping with |read| still false at the first file that fails.
 */
#include "bench/parse_floor.h"

#include <string_view>

#include "bench/floor_scan.h"
#include "sumsort/text_file.h"

namespace vt::bench {

FloorResult parseFloor(const std::vector<std::wstring>& files) {
    FloorResult result;
    LineReader reader;
    for (const std::wstring& name : files) {
        const bool read = reader.open(name) && reader.forEachPiece([&](std::string_view lines) {
            forEachRecord(lines, [&](std::string_view key, double quantity) {
                result.total += quantity;
                // A line that begins with a space has an empty key: its quantity is added, but the
                // line is not counted.
                result.lines += key.empty() ? 0 : 1;
            });
        });
        if (!read) return result;
    }
    result.read = true;
    return result;
}

}  // namespace vt::bench
