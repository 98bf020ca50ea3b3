// The summation's large arrays: std::vector whose blocks of
// platform::kLargeBlock or more are advised for random access
// (platform/memory.h) as they are allocated, before their first use, and
// the advice taken back before they are freed.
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
        if (n >= platform::kLargeBlock / sizeof(T))
            platform::adviseRandomAccess(block, n * sizeof(T));
        return block;
    }
    void deallocate(T* block, std::size_t n) noexcept {
        if (n >= platform::kLargeBlock / sizeof(T))
            platform::forgetRandomAccess(block, n * sizeof(T));
        std::allocator<T>().deallocate(block, n);
    }

    template <typename U>
    bool operator==(const LargeBlockAllocator<U>&) const noexcept {
        return true;
    }
};

template <typename T>
using LargeVector = std::vector<T, LargeBlockAllocator<T>>;

// Gives back a block of characters from largeChars.
struct LargeCharsRelease {
    std::size_t bytes = 0;
    void operator()(char* block) const noexcept {
        LargeBlockAllocator<char>().deallocate(block, bytes);
    }
};
using LargeChars = std::unique_ptr<char[], LargeCharsRelease>;

// |bytes| characters, advised as LargeVector's blocks are. May throw
// std::bad_alloc.
inline LargeChars largeChars(std::size_t bytes) {
    return LargeChars(LargeBlockAllocator<char>().allocate(bytes), LargeCharsRelease{bytes});
}

}  // namespace vt
