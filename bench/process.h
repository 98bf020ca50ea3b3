// What the benchmark asks of its own process, on Linux and on Windows:
// its resident memory, its core, a pause, and a child of the same program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vt::bench {

// Resident bytes now, and the most since the process started; 0 where the
// system does not tell.
std::uint64_t residentBytes();
std::uint64_t peakResidentBytes();

// Runs the process (and the children it starts after) on core |cpu| only.
void pinToCpu(int cpu);

void idle(double seconds);

// Runs this program again with |args| and waits for it; its exit code, or
// -1 when it could not be started.
int runSelf(const std::vector<std::string>& args);

}  // namespace vt::bench
