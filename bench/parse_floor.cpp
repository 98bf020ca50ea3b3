#include "bench/parse_floor.h"

#include <optional>
#include <string_view>

#include "bench/floor_scan.h"
#include "sumsort/text_file.h"

namespace vt::bench {

FloorResult parseFloor(const std::vector<std::wstring>& files) {
    FloorResult result;
    LineReader reader;
    for (const std::wstring& name : files) {
        if (!reader.open(name)) return result;
        for (;;) {
            const std::optional<std::string_view> lines = reader.next();
            if (!lines) return result;
            if (lines->empty()) break;
            forEachRecord(*lines, [&](std::string_view key, double quantity) {
                result.total += quantity;
                result.lines += key.empty() ? 0 : 1;
            });
        }
    }
    result.read = true;
    return result;
}

}  // namespace vt::bench
