// The summation's large arrays: std::vector whose blocks come from
// platform::allocateForRandomAccess (platform/memory.h).
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

#include "platform/memory.h"

namespace vt {

template <typename T>
struct LargeBlockAllocator {
    using value_type = T;
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

    LargeBlockAllocator() = default;
    template <typename U>
    LargeBlockAllocator(const LargeBlockAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(platform::allocateForRandomAccess(n * sizeof(T)));
    }
    void deallocate(T* block, std::size_t n) noexcept {
        platform::freeForRandomAccess(block, n * sizeof(T));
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
    void operator()(char* block) const noexcept { platform::freeForRandomAccess(block, bytes); }
};
using LargeChars = std::unique_ptr<char[], LargeCharsRelease>;

// |bytes| characters in a block of allocateForRandomAccess. May throw
// std::bad_alloc.
inline LargeChars largeChars(std::size_t bytes) {
    return LargeChars(static_cast<char*>(platform::allocateForRandomAccess(bytes)),
                      LargeCharsRelease{bytes});
}

}  // namespace vt
