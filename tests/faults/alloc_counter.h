// Every allocation of the test process, counted, and allocation failures on
// demand.
//
// alloc_counter.cpp replaces the global operator new and delete (all their
// forms) of the whole process, the simulated host's library included. Live
// bytes count what the allocator actually handed out for each block. The
// failures it injects are those of a real shortage: operator new throws
// std::bad_alloc (the nothrow forms answer null), and nothing is allocated.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vt::test::memory {

// Bytes handed out by operator new and not yet deleted.
std::size_t liveBytes();
// The most live bytes since the last resetPeak().
std::size_t peakBytes();
void resetPeak();
// Allocations made since the process started.
std::uint64_t allocations();

// The allocation numbered |n| (allocations() + 1 is the next one) fails;
// 0: none. It fails once.
void failAllocationNumber(std::uint64_t n);
// From now on every allocation of more than |bytes| fails; 0: none do.
void failAllocationsAbove(std::size_t bytes);
// Whether an injected failure has happened since the last call.
bool injectedFailureSeen();

// Clears both kinds of failure when it goes out of scope.
class Failures {
  public:
    Failures() = default;
    Failures(const Failures&) = delete;
    Failures& operator=(const Failures&) = delete;
    ~Failures() {
        failAllocationNumber(0);
        failAllocationsAbove(0);
    }
};

}  // namespace vt::test::memory
