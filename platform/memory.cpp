#include "platform/memory.h"

#include <cstdint>
#include <cstring>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace vt::platform {

#if defined(MADV_HUGEPAGE) && defined(MADV_NOHUGEPAGE)

namespace {

// Whether large pages are given only where a program asks. In the other
// modes asking changes nothing: they are given everywhere or nowhere.
bool givenOnRequest() {
    static const bool onRequest = [] {
        const int fd = ::open("/sys/kernel/mm/transparent_hugepage/enabled", O_RDONLY);
        if (fd < 0) return false;
        char mode[128] = {};
        const ssize_t got = ::read(fd, mode, sizeof mode - 1);
        ::close(fd);
        return got > 0 && std::strstr(mode, "[madvise]") != nullptr;
    }();
    return onRequest;
}

// Marks the large pages that lie wholly inside the block; without them
// declared, the same addresses get the system's default again.
void mark(void* block, std::size_t bytes, int advice) noexcept {
    const int saved = errno;
    if (givenOnRequest()) {
        const auto from = reinterpret_cast<std::uintptr_t>(block);
        const std::uintptr_t first = (from + kLargeBlock - 1) & ~(std::uintptr_t{kLargeBlock} - 1);
        const std::uintptr_t end = (from + bytes) & ~(std::uintptr_t{kLargeBlock} - 1);
        if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, advice);
    }
    errno = saved;
}

}  // namespace

// In the mode where large pages are given on request, a range declared
// unfit for them gets none, exactly as one never asked about.
void adviseRandomAccess(void* block, std::size_t bytes) noexcept {
    mark(block, bytes, MADV_HUGEPAGE);
}

void forgetRandomAccess(void* block, std::size_t bytes) noexcept {
    mark(block, bytes, MADV_NOHUGEPAGE);
}

#else

void adviseRandomAccess(void*, std::size_t) noexcept {}
void forgetRandomAccess(void*, std::size_t) noexcept {}

#endif

}  // namespace vt::platform
