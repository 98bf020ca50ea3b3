// The file system in use and the helpers every implementation shares.
#include "platform/fs.h"

#include <algorithm>
#include <new>
#include <stdexcept>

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
    // Reads go straight into the reserved room, a step at a time; past it,
    // through a chunk of our own, so that a file of exactly the hinted size
    // costs no growth.
    constexpr std::size_t kChunk = std::size_t{1} << 14;
    constexpr std::size_t kStep = std::size_t{1} << 20;
    // The hint is only a hint: more than this is not reserved in advance,
    // and a size that cannot be reserved is not an error.
    constexpr std::uint64_t kMostReserved = std::uint64_t{1} << 28;
    out.clear();
    try {
        out.reserve(static_cast<std::size_t>(std::min(sizeHint, kMostReserved)));
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    char chunk[kChunk];
    for (;;) {
        const std::size_t used = out.size();
        const std::size_t room = out.capacity() - used;
        std::optional<std::size_t> got;
        if (room >= kChunk) {
            const std::size_t want = std::min(room, kStep);
            out.resize(used + want);
            got = file.read(out.data() + used, want);
            out.resize(used + (got ? std::min(*got, want) : 0));
        } else {
            got = file.read(chunk, kChunk);
            if (got) out.append(chunk, std::min(*got, kChunk));
        }
        if (!got) return false;
        if (*got == 0) return true;
    }
}

}  // namespace vt::platform
