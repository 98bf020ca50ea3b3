#include "bench/parse_floor.h"

#include <cstring>
#include <memory>
#include <optional>

#include "bench/floor_scan.h"
#include "platform/fs.h"

namespace vt::bench {

namespace {

// Reads the named file into |buffer| (grown as needed); its size, or
// nothing.
std::optional<std::size_t> readWhole(const std::wstring& name, std::unique_ptr<char[]>& buffer,
                                     std::size_t& capacity) {
    std::unique_ptr<platform::ReadableFile> file = platform::fileSystem().openForReading(name);
    if (!file) return std::nullopt;
    const auto size = static_cast<std::size_t>(file->size().value_or(0));
    if (size + 1 > capacity) {
        buffer.reset(new char[size + 1]);
        capacity = size + 1;
    }
    std::size_t used = 0;
    while (used < capacity) {
        const std::optional<std::size_t> got = file->read(buffer.get() + used, capacity - used);
        if (!got) return std::nullopt;
        if (*got == 0) break;
        used += *got;
    }
    return used;
}

}  // namespace

FloorResult parseFloor(const std::vector<std::wstring>& files) {
    FloorResult result;
    std::unique_ptr<char[]> buffer;
    std::size_t capacity = 0;
    for (const std::wstring& name : files) {
        const std::optional<std::size_t> size = readWhole(name, buffer, capacity);
        if (!size) return result;
        const void* stop = std::memchr(buffer.get(), '\x1A', *size);
        const std::size_t length =
            stop != nullptr
                ? static_cast<std::size_t>(static_cast<const char*>(stop) - buffer.get())
                : *size;
        forEachRecord(std::string_view(buffer.get(), length),
                      [&](std::string_view key, double quantity) {
                          result.total += quantity;
                          result.lines += key.empty() ? 0 : 1;
                      });
    }
    result.read = true;
    return result;
}

}  // namespace vt::bench
