#include "platform/memory.h"

#include <cstdint>

#if !defined(_WIN32)
#include <sys/mman.h>
#endif

namespace vt::platform {

void adviseRandomAccess(void* block, std::size_t bytes) noexcept {
#if defined(MADV_HUGEPAGE)
    // The large pages that lie wholly inside the block.
    const auto from = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t first = (from + kLargeBlock - 1) & ~(std::uintptr_t{kLargeBlock} - 1);
    const std::uintptr_t end = (from + bytes) & ~(std::uintptr_t{kLargeBlock} - 1);
    if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
    (void)block;
    (void)bytes;
#endif
}

}  // namespace vt::platform
