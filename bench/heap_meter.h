// Heap use of the whole program, counted by its own operator new and
// delete: the bytes held now and the most held since the last reset.
#pragma once

#include <cstddef>

namespace vt::bench {

std::size_t heapInUse();
std::size_t heapPeak();
// Starts a new peak from what is held now.
void resetHeapPeak();

}  // namespace vt::bench
