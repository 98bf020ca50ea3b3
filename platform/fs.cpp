// The file system in use and the helpers every implementation shares.
#include "platform/fs.h"

#include <algorithm>
#include <limits>
#include <new>

namespace vt::platform {

namespace {

FileSystem* installed = nullptr;

}  // namespace

FileSystem& fileSystem() { return installed != nullptr ? *installed : platformFileSystem(); }

FileSystem* setFileSystem(FileSystem* replacement) {
    FileSystem* previous = &fileSystem();
    installed = replacement;
    return previous;
}

bool readAll(ReadableFile& file, std::string& out, std::uint64_t sizeHint) {
    constexpr std::size_t kChunk = std::size_t{1} << 14;
    out.clear();
    // The hint is only a hint: a size that cannot be reserved is not an error.
    const std::uint64_t limit = std::numeric_limits<std::size_t>::max() / 2;
    try {
        out.reserve(static_cast<std::size_t>(std::min(sizeHint, limit)));
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    // Read into the reserved room first; past it, through a chunk of our own,
    // so that a file of exactly the hinted size costs no growth.
    char chunk[kChunk];
    for (;;) {
        const std::size_t used = out.size();
        const std::size_t room = out.capacity() - used;
        if (room >= kChunk / 4) {
            out.resize(used + room);
            std::optional<std::size_t> got = file.read(out.data() + used, room);
            out.resize(used + (got ? std::min(*got, room) : 0));
            if (!got) return false;
            if (*got == 0) return true;
        } else {
            std::optional<std::size_t> got = file.read(chunk, kChunk);
            if (!got) return false;
            if (*got == 0) return true;
            out.append(chunk, std::min(*got, kChunk));
        }
    }
}

}  // namespace vt::platform
