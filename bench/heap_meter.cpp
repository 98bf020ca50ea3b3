// Replaces the global operator new and delete of the benchmark program, the
// aligned forms too. Each block carries its size in a header in front of it,
// an aligned block also where malloc's block starts. The program has one
// thread.
#include "bench/heap_meter.h"

#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

// Using the strictest fundamental alignment keeps the pointer behind the header as well aligned as
// malloc's own. It must also hold two words, because takeAligned puts both a size and a pointer in
// front of its block.
constexpr std::size_t kHeader = alignof(std::max_align_t);
// Counts the bytes asked for, without headers or alignment padding.
std::size_t inUse = 0;
// Raised whenever inUse passes it, so it is never below inUse.
std::size_t peak = 0;

// Returns null on failure and leaves the counts alone, which is what the nothrow forms need;
// takeOrThrow turns that null into bad_alloc.
void* take(std::size_t size) {
    auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (block == nullptr) return nullptr;
    *reinterpret_cast<std::size_t*>(block) = size;
    inUse += size;
    if (inUse > peak) peak = inUse;
    return block + kHeader;
}

void give(void* p) {
    // Deleting null is allowed and must not touch the counts or look for a header.
    if (p == nullptr) return;
    auto* block = static_cast<unsigned char*>(p) - kHeader;
    inUse -= *reinterpret_cast<std::size_t*>(block);
    std::free(block);
}

void* takeOrThrow(std::size_t size) {
    void* p = take(size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

void* takeAligned(std::size_t size, std::align_val_t alignment) {
    const auto align = static_cast<std::size_t>(alignment);
    // Keeps the sum passed to malloc from wrapping round to a small block.
    if (size > SIZE_MAX - align - kHeader) return nullptr;
    auto* block = static_cast<unsigned char*>(std::malloc(size + align + kHeader));
    if (block == nullptr) return nullptr;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(block) + kHeader;
    // Rounds up to the alignment, which must be a power of two for the mask to work. With a
    // 16-byte header, a block at 0x1010 and alignment 64, start is 0x1020 and p is 0x1040. The
    // rounding moves p by at most align - 1, so the extra |align| bytes cover it.
    auto* p = reinterpret_cast<unsigned char*>((start + align - 1) & ~(std::uintptr_t{align} - 1));
    // Both words sit directly below p, where giveAligned finds them without knowing the alignment.
    reinterpret_cast<std::size_t*>(p)[-1] = size;
    reinterpret_cast<unsigned char**>(p)[-2] = block;
    inUse += size;
    if (inUse > peak) peak = inUse;
    return p;
}

void giveAligned(void* p) {
    if (p == nullptr) return;
    // Read before the free, since the size lies inside the block being released.
    inUse -= static_cast<std::size_t*>(p)[-1];
    std::free(static_cast<unsigned char**>(p)[-2]);
}

void* takeAlignedOrThrow(std::size_t size, std::align_val_t alignment) {
    void* p = takeAligned(size, alignment);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

}  // namespace

namespace vt::bench {

std::size_t heapInUse() { return inUse; }
std::size_t heapPeak() { return peak; }
// The peak minus heapInUse() taken right after this is the growth since, and cannot be negative.
void resetHeapPeak() { peak = inUse; }

}  // namespace vt::bench

void* operator new(std::size_t size) { return takeOrThrow(size); }
void* operator new[](std::size_t size) { return takeOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return take(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return take(size); }
void operator delete(void* p) noexcept { give(p); }
void operator delete[](void* p) noexcept { give(p); }
// The size passed in is ignored; the header already holds it.
void operator delete(void* p, std::size_t) noexcept { give(p); }
void operator delete[](void* p, std::size_t) noexcept { give(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { give(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { give(p); }

// Aligned blocks have another header layout than plain ones, so they must go back through the
// aligned deletes, never through give.
void* operator new(std::size_t size, std::align_val_t a) { return takeAlignedOrThrow(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return takeAlignedOrThrow(size, a); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return takeAligned(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return takeAligned(size, a);
}
void operator delete(void* p, std::align_val_t) noexcept { giveAligned(p); }
void operator delete[](void* p, std::align_val_t) noexcept { giveAligned(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { giveAligned(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { giveAligned(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { giveAligned(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    giveAligned(p);
}
