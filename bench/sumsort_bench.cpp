// The summation's benchmark: generated inputs at 1/16, 1/4, 1 and 4 times
// the large case (8 quantity files of 250,000 lines over 50,000 keys, a
// catalogue of 100,000 lines), each summed in a child process of its own.
// Prints per size the bytes read, the time, the throughput, the peak heap
// and the growth of the resident set; then the large case once more as a
// shell pipeline of sort and awk computing the same sums, on one core.
//
//   vt_sumsort_bench [--sizes 0.0625,0.25,1,4] [--no-pipeline]
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "bench/generator.h"
#include "bench/heap_meter.h"
#include "sumsort/summation.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Measured {
    int result = -1;
    double seconds = 0;    // best of the runs
    double peakHeap = 0;   // bytes, first run
    double rssGrowth = 0;  // bytes, first run
    long reportLines = 0;
};

long maxRssBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss * 1024L;
}

// Runs the summation |runs| times in a child process and reports back
// through a pipe, so that each size starts from a fresh resident set.
Measured measure(const fs::path& dir, const std::vector<std::wstring>& stems, int runs) {
    int channel[2];
    if (pipe(channel) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        Measured m;
        const std::wstring prefix = dir.wstring() + L"\\";
        for (int run = 0; run < runs; ++run) {
            const long rssBefore = maxRssBytes();
            vt::bench::resetHeapPeak();
            const std::size_t heapBefore = vt::bench::heapInUse();
            const auto start = Clock::now();
            m.result = vt::runSummation(stems, prefix + L"01.tmp", 1, prefix, L"01", nullptr);
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            if (run == 0) {
                m.seconds = seconds;
                m.peakHeap = static_cast<double>(vt::bench::heapPeak() - heapBefore);
                m.rssGrowth = static_cast<double>(maxRssBytes() - rssBefore);
            }
            m.seconds = std::min(m.seconds, seconds);
        }
        std::ifstream report(dir / "01.tmp", std::ios::binary);
        for (std::string line; std::getline(report, line);) ++m.reportLines;
        const auto written = write(channel[1], &m, sizeof m);
        _exit(written == static_cast<ssize_t>(sizeof m) ? 0 : 1);
    }
    close(channel[1]);
    Measured m;
    if (read(channel[0], &m, sizeof m) != static_cast<ssize_t>(sizeof m)) m = {};
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return m;
}

// The same sums with sort and awk: each file sorted by key and summed per
// key, then all per-file sums sorted and turned into one line per key with
// the per-file columns and the total. One core, no parallel sort.
double pipelineSeconds(const fs::path& dir, int files) {
    std::ostringstream script;
    script
        << "set -e; cd '" << dir.string() << "'; rm -f pipe.inter\n"
        << "for k in $(seq 0 " << files - 1 << "); do\n"
        << "  tr -d '\\r' < F$k.e01 | LC_ALL=C sort -s -k1,1 --parallel=1 -S 1G |\n"
        << "  awk -v k=$k '$1 != p { if (n) printf \"%s %.2f %d\\n\", p, s, k; p = $1; s = 0; "
           "n = 1 } { s += $2 } END { if (n) printf \"%s %.2f %d\\n\", p, s, k }' >> pipe.inter\n"
        << "done\n"
        << "LC_ALL=C sort -s -k1,1 --parallel=1 -S 1G pipe.inter |\n"
        << "awk -v n=" << files
        << " 'function flush() { l = \"(\\\"\" p \"\\\"\"; for (j = 0; j < n; j++) "
           "l = l sprintf(\" \\\"%.2f\\\"\", c[j] + 0); printf \"%s \\\"%.2f\\\")\\r\\n\", l, t; "
           "split(\"\", c); t = 0 } "
           "$1 != p { if (NR > 1) flush(); p = $1 } { c[$3] = $2; t += $2 } "
           "END { if (NR) flush() }' > pipe.tmp\n";
    const fs::path scriptFile = dir / "pipe.sh";
    std::ofstream(scriptFile) << script.str();
    const std::string command = "taskset -c 0 bash '" + scriptFile.string() + "'";
    const auto start = Clock::now();
    const int status = std::system(command.c_str());
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return status == 0 ? seconds : -1;
}

std::vector<double> parseSizes(const std::string& list) {
    std::vector<double> sizes;
    std::stringstream in(list);
    for (std::string item; std::getline(in, item, ',');) sizes.push_back(std::stod(item));
    return sizes;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<double> sizes{1.0 / 16, 1.0 / 4, 1.0, 4.0};
    bool pipeline = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--sizes" && i + 1 < argc) {
            sizes = parseSizes(argv[++i]);
        } else if (arg == "--no-pipeline") {
            pipeline = false;
        } else {
            std::fprintf(stderr, "usage: %s [--sizes a,b,..] [--no-pipeline]\n", argv[0]);
            return 2;
        }
    }
#if defined(__linux__)
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(0, &one);
    sched_setaffinity(0, sizeof one, &one);  // one core, like the pipeline
#endif

    const fs::path root =
        fs::temp_directory_path() / ("vt-sumsort-bench-" + std::to_string(getpid()));
    std::printf("%-7s %10s %8s %6s %11s %9s %9s %8s %8s %7s %s\n", "size", "lines", "keys", "files",
                "bytes read", "time ms", "MB/s", "heap MB", "x input", "rss MB", "ns/(n log2 n)");
    double largeSeconds = -1;
    fs::path largeDir;
    for (double scale : sizes) {
        const fs::path dir = root / std::to_string(scale);
        fs::create_directories(dir);
        const vt::bench::Input input = vt::bench::generateInput(dir, scale, 42);
        const Measured m = measure(dir, input.stems, 3);
        const double n = static_cast<double>(input.linesPerFile * input.stems.size());
        const double mb = static_cast<double>(input.bytes) / 1e6;
        std::printf("%-7g %10.0f %8zu %6zu %11llu %9.1f %9.1f %8.1f %8.2f %7.1f %.2f%s\n", scale, n,
                    input.keys, input.stems.size(), static_cast<unsigned long long>(input.bytes),
                    m.seconds * 1e3, mb / m.seconds, m.peakHeap / 1e6,
                    m.peakHeap / static_cast<double>(input.bytes), m.rssGrowth / 1e6,
                    m.seconds * 1e9 / (n * std::log2(n)),
                    m.result == 0 && static_cast<std::size_t>(m.reportLines) >= input.keys * 9 / 10
                        ? ""
                        : "  (summation failed)");
        if (scale == 1.0) {
            largeSeconds = m.seconds;
            largeDir = dir;
        } else {
            fs::remove_all(dir);
        }
    }
    if (pipeline && largeSeconds > 0) {
        const double seconds = pipelineSeconds(largeDir, 8);
        std::printf(
            "\nlarge case as a pipeline of sort and awk (one core): %.1f ms; "
            "the summation takes %.1f%% of that (%.0fx faster)\n",
            seconds * 1e3, 100 * largeSeconds / seconds, seconds / largeSeconds);
    }
    fs::remove_all(root);
    return 0;
}
