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

#include "simhost/fault.h"

namespace vt::test::memory {

// Bytes handed out by operator new and not yet deleted.
std::size_t liveBytes();
// The most live bytes since the last resetPeak().
std::size_t peakBytes();
void resetPeak();
// Allocations made since the process started.
std::uint64_t allocations();

// While it exists, the allocations that its Fault strikes fail. When
// |above| is not 0, only allocations of more than |above| bytes count as the
// Fault's calls. One at a time.
class FailingAllocations {
  public:
    explicit FailingAllocations(sim::Fault when, std::size_t above = 0);
    ~FailingAllocations();
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;

    // Allocations made to fail so far, and allocations counted.
    int fired() const { return when_.fired(); }
    int calls() const { return when_.calls(); }

  private:
    sim::Fault when_;
};

}  // namespace vt::test::memory
