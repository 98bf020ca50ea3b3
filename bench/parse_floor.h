// The floor under the summation's time: what reading and parsing the
// quantity files costs and nothing more. Each file is read through the
// platform's file system as the summation reads it, a piece of whole lines
// at a time (LineReader), its lines found with memchr, each key cut at the
// first space and its quantity parsed by the summation's own fast path
// (record_scan.h) and added to one total. No keys are grouped, nothing is
// written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vt::bench {

struct FloorResult {
    bool read = false;  // every file could be read
    double total = 0;
    std::uint64_t lines = 0;
};

FloorResult parseFloor(const std::vector<std::wstring>& files);

}  // namespace vt::bench
