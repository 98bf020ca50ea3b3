// Memory that is read and written at random, in blocks of megabytes: the
// summation's key tables and sums, and the texts it reads whole.
#pragma once

#include <cstddef>

namespace vt::platform {

// Blocks smaller than this are plain blocks of operator new.
constexpr std::size_t kLargeBlock = std::size_t{2} << 20;

// A block of |bytes| for use at random. Where the system backs memory with
// large pages (on Linux, transparent huge pages of 2 MiB, in the modes
// "always" and "madvise"), a block of kLargeBlock or more is aligned to
// them, so that it lies on whole ones but for its last part, and those are
// asked for where they are given only on request: fewer address
// translations miss when the block is used at random, and it takes a fault
// per large page to fill instead of one per small page. Elsewhere, and for
// a smaller block, it is a plain block. Either way the block comes from the
// global operator new (its aligned form for large pages), so that whoever
// replaces operator new sees it, and with no more bytes than asked for.
// errno is left as it was. May throw std::bad_alloc.
void* allocateForRandomAccess(std::size_t bytes);

// Frees a block of allocateForRandomAccess(bytes), given the same |bytes|.
// Where it had asked for large pages, that is taken back first, so that what
// the process allocates at those addresses later is treated as if nothing
// had been asked.
void freeForRandomAccess(void* block, std::size_t bytes) noexcept;

}  // namespace vt::platform
