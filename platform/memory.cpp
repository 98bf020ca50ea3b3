#include "platform/memory.h"

#include <cstring>
#include <new>
#include <string_view>

#if defined(__linux__)
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#endif

namespace vt::platform {

#if defined(__linux__) && defined(MADV_HUGEPAGE) && defined(MADV_NOHUGEPAGE)

namespace {

// How large blocks are laid out: on pages of |page| bytes, asked for when
// |ask|; a |page| of 0 means plain blocks.
struct Layout {
    std::size_t page = 0;
    bool ask = false;
};

constexpr std::size_t kHugePage = std::size_t{2} << 20;

// The first line of a file under /sys, or an empty text; |text| holds it,
// ended by a NUL.
std::string_view firstLine(const char* path, char (&text)[128]) {
    text[0] = '\0';
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    text[got > 0 ? got : 0] = '\0';
    text[std::strcspn(text, "\n")] = '\0';
    return text;
}

Layout systemLayout() {
    const int saved = errno;
    Layout layout;
    char text[128];
    // Pages of any other size would waste too much on blocks of megabytes.
    const char* const size =
        firstLine("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size", text).data();
    if (std::strtoull(size, nullptr, 10) == kHugePage) {
        // The pages of this size have a mode of their own where the system
        // lets each size have one, unless it defers to the common one.
        std::string_view mode =
            firstLine("/sys/kernel/mm/transparent_hugepage/hugepages-2048kB/enabled", text);
        if (mode.empty() || mode.find("[inherit]") != std::string_view::npos)
            mode = firstLine("/sys/kernel/mm/transparent_hugepage/enabled", text);
        if (mode.find("[always]") != std::string_view::npos) layout = {kHugePage, false};
        if (mode.find("[madvise]") != std::string_view::npos) layout = {kHugePage, true};
    }
    errno = saved;
    return layout;
}

void advise(void* block, std::size_t bytes, int advice) noexcept {
    const int saved = errno;
    ::madvise(block, bytes, advice);
    errno = saved;
}

const Layout& layout() {
    static const Layout system = systemLayout();
    return system;
}

bool onLargePages(std::size_t bytes) { return layout().page != 0 && bytes >= kLargeBlock; }

// The bytes of the large pages that lie wholly inside a block of |bytes|
// aligned to them.
std::size_t wholePages(std::size_t bytes) { return bytes & ~(layout().page - 1); }

}  // namespace

void* allocateForRandomAccess(std::size_t bytes) {
    if (!onLargePages(bytes)) return ::operator new(bytes);
    void* block = ::operator new (bytes, std::align_val_t{layout().page});
    if (layout().ask) advise(block, wholePages(bytes), MADV_HUGEPAGE);
    return block;
}

void freeForRandomAccess(void* block, std::size_t bytes) noexcept {
    if (block == nullptr) return;
    if (!onLargePages(bytes)) {
        ::operator delete(block);
        return;
    }
    // In the mode where large pages are given on request, a range declared
    // unfit for them gets none, exactly as one never asked about.
    if (layout().ask) advise(block, wholePages(bytes), MADV_NOHUGEPAGE);
    ::operator delete (block, std::align_val_t{layout().page});
}

#else

// No large pages to lay blocks on: plain blocks.
void* allocateForRandomAccess(std::size_t bytes) { return ::operator new(bytes); }

void freeForRandomAccess(void* block, std::size_t) noexcept { ::operator delete(block); }

#endif

}  // namespace vt::platform
