/*
 * Replaces the global allocation operators with ones that count blocks and bytes and can fail on
 * demand. Each form of operator new ends in allocate(), which asks shouldFail() first and records
 * the block in counted(); each form of operator delete ends in release(), which takes the same
 * bytes off again. The counters are atomic, as any thread may allocate, while a FailingAllocations
 * object lends its Fault through a shared pointer for as long as it lives.
 */
#include "tests/faults/alloc_counter.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

// Default visibility keeps the operators exported even in a build that hides symbols, so that
// shared libraries in the process can bind to them too.
#define VT_REPLACEMENT __attribute__((visibility("default")))

namespace vt::test::memory {
namespace {

std::atomic<std::size_t> live{0};
std::atomic<std::size_t> peak{0};
std::atomic<std::uint64_t> count{0};
// The fault in force, set and cleared by FailingAllocations on the test's
// thread.
std::atomic<sim::Fault*> fault{nullptr};
// 0 lets an allocation of any size count as a call of the fault.
std::size_t failAbove = 0;

// The attempt is counted even when it is then made to fail. strikes() stands last because asking
// it uses up one of the fault's calls: with failAbove 1000, a request for 1000 bytes leaves the
// fault untouched and one for 1001 reaches it.
bool shouldFail(std::size_t size) {
    count.fetch_add(1, std::memory_order_relaxed);
    sim::Fault* active = fault.load(std::memory_order_relaxed);
    return active != nullptr && (failAbove == 0 || size > failAbove) && active->strikes();
}

void counted(void* p) {
    const std::size_t size = malloc_usable_size(p);
    const std::size_t now = live.fetch_add(size) + size;
    std::size_t high = peak.load(std::memory_order_relaxed);
    // A failed exchange reloads high, so the loop ends once this thread has stored its value or
    // another has stored one at least as large.
    while (now > high && !peak.compare_exchange_weak(high, now)) {
    }
}

void* allocate(std::size_t size, std::size_t alignment) {
    if (shouldFail(size)) return nullptr;
    // malloc(0) may answer null, which would look like a failed allocation.
    if (size == 0) size = 1;
    void* p = nullptr;
    if (alignment <= alignof(std::max_align_t)) {
        p = std::malloc(size);
    } else {
        // aligned_alloc is given a multiple of the alignment: 100 bytes at 64 become 128.
        p = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    }
    if (p != nullptr) counted(p);
    return p;
}

void* allocateOrThrow(std::size_t size, std::size_t alignment) {
    void* p = allocate(size, alignment);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

void release(void* p) {
    if (p == nullptr) return;
    // The size must be asked before free(). It is the figure counted() added, so live returns to
    // where it was without the caller's size.
    live.fetch_sub(malloc_usable_size(p));
    std::free(p);
}

}  // namespace

std::size_t liveBytes() { return live; }
std::size_t peakBytes() { return peak; }
// The peak restarts at what is live now, not at 0, so blocks still held stay part of it.
void resetPeak() { peak = live.load(); }
std::uint64_t allocations() { return count; }

// The threshold is set before the fault is put in force. The pointer goes to the member, not the
// parameter, so fired() and calls() read the counts that the allocations change.
FailingAllocations::FailingAllocations(sim::Fault when, std::size_t above) : when_(when) {
    failAbove = above;
    fault = &when_;
}

// The pointer is cleared before when_ is destroyed; a later allocation would otherwise use a dead
// Fault.
FailingAllocations::~FailingAllocations() { fault = nullptr; }

}  // namespace vt::test::memory

using vt::test::memory::allocate;
using vt::test::memory::allocateOrThrow;
using vt::test::memory::release;

constexpr std::size_t kPlain = alignof(std::max_align_t);

VT_REPLACEMENT void* operator new(std::size_t size) { return allocateOrThrow(size, kPlain); }
VT_REPLACEMENT void* operator new[](std::size_t size) { return allocateOrThrow(size, kPlain); }
VT_REPLACEMENT void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size, kPlain);
}
VT_REPLACEMENT void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size, kPlain);
}
VT_REPLACEMENT void* operator new(std::size_t size, std::align_val_t a) {
    return allocateOrThrow(size, static_cast<std::size_t>(a));
}
VT_REPLACEMENT void* operator new[](std::size_t size, std::align_val_t a) {
    return allocateOrThrow(size, static_cast<std::size_t>(a));
}
VT_REPLACEMENT void* operator new(std::size_t size, std::align_val_t a,
                                  const std::nothrow_t&) noexcept {
    return allocate(size, static_cast<std::size_t>(a));
}
VT_REPLACEMENT void* operator new[](std::size_t size, std::align_val_t a,
                                    const std::nothrow_t&) noexcept {
    return allocate(size, static_cast<std::size_t>(a));
}

// One release() serves all forms, since free() takes blocks of both malloc and aligned_alloc; the
// size and alignment passed in are not needed.
VT_REPLACEMENT void operator delete(void* p) noexcept { release(p); }
VT_REPLACEMENT void operator delete[](void* p) noexcept { release(p); }
VT_REPLACEMENT void operator delete(void* p, std::size_t) noexcept { release(p); }
VT_REPLACEMENT void operator delete[](void* p, std::size_t) noexcept { release(p); }
VT_REPLACEMENT void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
VT_REPLACEMENT void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
VT_REPLACEMENT void operator delete(void* p, std::align_val_t) noexcept { release(p); }
VT_REPLACEMENT void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
VT_REPLACEMENT void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
VT_REPLACEMENT void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    release(p);
}
VT_REPLACEMENT void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    release(p);
}
VT_REPLACEMENT void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    release(p);
}
