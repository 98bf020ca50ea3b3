// The summation's large arrays: std::vector whose blocks of
// platform::kLargeBlock or more are advised for random access
// (platform/memory.h) as they are allocated, before their first use.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/memory.h"

namespace vt {

template <typename T>
struct LargeBlockAllocator {
    using value_type = T;

    LargeBlockAllocator() = default;
    template <typename U>
    LargeBlockAllocator(const LargeBlockAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        T* block = std::allocator<T>().allocate(n);
        if (n * sizeof(T) >= platform::kLargeBlock)
            platform::adviseRandomAccess(block, n * sizeof(T));
        return block;
    }
    void deallocate(T* block, std::size_t n) noexcept { std::allocator<T>().deallocate(block, n); }

    template <typename U>
    bool operator==(const LargeBlockAllocator<U>&) const noexcept {
        return true;
    }
};

template <typename T>
using LargeVector = std::vector<T, LargeBlockAllocator<T>>;

// |bytes| characters, advised as LargeVector advises. May throw
// std::bad_alloc.
inline std::unique_ptr<char[]> largeChars(std::size_t bytes) {
    std::unique_ptr<char[]> block(new char[bytes]);
    if (bytes >= platform::kLargeBlock) platform::adviseRandomAccess(block.get(), bytes);
    return block;
}

}  // namespace vt
