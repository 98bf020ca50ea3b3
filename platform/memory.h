// Memory that is read and written at random, in blocks of megabytes: the
// summation's key tables and sums, and the texts it reads whole.
#pragma once

#include <cstddef>

namespace vt::platform {

// Blocks smaller than this gain nothing from adviseRandomAccess.
constexpr std::size_t kLargeBlock = std::size_t{2} << 20;

// Asks the system to back the block of |bytes| at |block| with large pages
// where it has them only for programs that ask (on Linux, transparent huge
// pages in their "madvise" mode): fewer address translations miss when the
// block is used at random, and it takes fewer faults to fill. Only a hint:
// nothing else changes, whether it is taken or not, and errno is left as it
// was. Best called before the block is first written.
void adviseRandomAccess(void* block, std::size_t bytes) noexcept;

// Takes that advice back, before the block is freed: what the process
// allocates at those addresses later is treated as if nothing had been
// asked.
void forgetRandomAccess(void* block, std::size_t bytes) noexcept;

}  // namespace vt::platform
