// The summation's peak heap on the large and the many-keys case, in a
// program that runs wherever the library does (the 32-bit Windows build
// under Wine too): generates the case, sums it once, prints the peak heap
// against the input.
//
//   vt_sumsort_memory FOLDER [large|many]
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/generator.h"
#include "bench/heap_meter.h"
#include "sumsort/summation.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [large|many]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    const bool many = argc > 2 && std::string(argv[2]) == "many";
    std::filesystem::create_directories(dir);
    const vt::bench::Input input = vt::bench::generateInput(dir, 1.0, 42, many ? 2000000 : 0);
    const std::wstring prefix = dir.wstring() + L"\\";
    vt::bench::resetHeapPeak();
    const std::size_t before = vt::bench::heapInUse();
    const auto start = std::chrono::steady_clock::now();
    const int result = vt::runSummation(input.stems, prefix + L"01.tmp", 1, prefix, L"01", nullptr);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double peak = static_cast<double>(vt::bench::heapPeak() - before);
    std::printf(
        "%s case, %zu-bit: result %d, %.1f ms, peak heap %.1f MB for %.1f MB of input "
        "(%.2f times)\n",
        many ? "many-keys" : "large", sizeof(void*) * 8, result, seconds * 1e3, peak / 1e6,
        static_cast<double>(input.bytes) / 1e6, peak / static_cast<double>(input.bytes));
    return result;
}
