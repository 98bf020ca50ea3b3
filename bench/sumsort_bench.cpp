// The summation's benchmark, on one core: generated inputs at 1/16, 1/4, 1,
// 4 and 16 times the large case (8 quantity files of 250,000 lines over
// 50,000 keys, a catalogue of 100,000 lines lacking 30% of the keys), and
// the many-keys case (the same lines over 2,000,000 keys, a catalogue of
// 1,400,000 lines), each summed in a child process of its own. Prints per
// case the time, the time per line, the parsing floor (vt_parse_floor on
// the same quantity files) and the summation's multiple of it, and the peak
// heap against the input. The summation and the floor run in turn, rounds
// of --runs runs each, and each is timed by its best run: on a shared
// machine, whose speed wanders from second to second, the two are then
// timed under the same conditions. With --peers, the large case also as GNU
// datamash, sqlite3 and an awk-and-sort pipeline computing the same report
// (grouping, per-file columns, totals, catalogue join), those installed.
//
//   vt_sumsort_bench [--sizes 0.0625,0.25,1,4,16] [--no-many-keys] [--peers] [--cpu N]
//                    [--runs N] [--rounds N]
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
int gCpu = 0;     // the one core everything runs on
int gRuns = 3;    // runs of the summation (in one process) and of the floor, a round
int gRounds = 3;  // rounds of both in turn; each is timed by its best run of all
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

// Runs a shell script on one core; its time in seconds, or -1.
double scriptSeconds(const fs::path& dir, const std::string& name, const std::string& body) {
    const fs::path file = dir / (name + ".sh");
    std::ofstream(file) << "set -e; cd '" << dir.string() << "'\nexport LC_ALL=C\n" << body;
    const std::string command =
        "taskset -c " + std::to_string(gCpu) + " bash '" + file.string() + "' >/dev/null 2>&1";
    const auto start = Clock::now();
    const int status = std::system(command.c_str());
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return status == 0 ? seconds : -1;
}

bool installed(const char* tool) {
    return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

// The peers' common start: every quantity line as key, file and quantity
// separated by tabs (all.tsv), the catalogue as key and text (cat.tsv).
std::string tabbedInput(int files) {
    std::ostringstream s;
    s << "rm -f all.tsv\nfor k in $(seq 0 " << files - 1 << "); do\n"
      << "  sed 's/\\r$//; /^$/d; s/ /\\t'$k'\\t/' F$k.e01 >> all.tsv\ndone\n"
      << "sed 's/\\r$//; s/^(\"\\([^\"]*\\)\"\\(.*\\))$/\\1\\t\\2/' vyrobky.f01 | sort -t "
         "\"$(printf "
         "'\\t')\" -k1,1 > cat.tsv\n";
    return s.str();
}

struct Peer {
    const char* name;
    const char* tool;
    std::string script;
};

std::vector<Peer> peers(int files) {
    std::ostringstream columns;
    for (int k = 0; k < files; ++k)
        columns << (k ? ", " : "") << "printf('%.2f', sum(case when f = " << k
                << " then v else 0 end))";
    const std::string tab = "\"$(printf '\\t')\"";
    return {
        {"datamash crosstab and groupby, join", "datamash",
         tabbedInput(files) +
             "datamash -s crosstab 1,2 sum 3 < all.tsv | tail -n +2 > cross.tsv\n"
             "datamash -s groupby 1 sum 3 < all.tsv > total.tsv\n"
             "join -t " +
             tab + " cross.tsv total.tsv | join -t " + tab + " -a 1 - cat.tsv > datamash.out\n"},
        {"sqlite3 import, GROUP BY, JOIN", "sqlite3",
         tabbedInput(files) +
             "sqlite3 <<'SQL' > sqlite.out\n.mode tabs\n"
             "create table q(k text, f integer, v real);\ncreate table c(k text, t text);\n"
             ".import all.tsv q\n.import cat.tsv c\n"
             "select s.k, " +
             columns.str() +
             ", printf('%.2f', sum(v)), c.t from q s "
             "left join c on c.k = s.k group by s.k order by s.k;\nSQL\n"},
        {"awk and sort", "awk",
         tabbedInput(files) + "awk -F '\\t' -v n=" + std::to_string(files) +
             " 'FILENAME == \"cat.tsv\" { c[$1] = $2; next } "
             "{ s[$1 SUBSEP $2] += $3; t[$1] += $3 } "
             "END { for (k in t) { l = k \"\\t\" c[k]; for (j = 0; j < n; j++) "
             "l = l sprintf(\"\\t%.2f\", s[k SUBSEP j]); printf \"%s\\t%.2f\\n\", l, t[k] } }' "
             "cat.tsv all.tsv | sort -t " +
             tab + " -k1,1 > awk.out\n"},
    };
}

// The parsing floor on the quantity files: the best of gRuns, in seconds.
double floorSeconds(const char* self, const fs::path& dir, int files) {
    std::string command = "taskset -c " + std::to_string(gCpu) + " '" +
                          (fs::path(self).parent_path() / "vt_parse_floor").string() + "' --runs " +
                          std::to_string(gRuns);
    for (int k = 0; k < files; ++k)
        command += " '" + (dir / ("F" + std::to_string(k) + ".e01")).string() + "'";
    FILE* out = popen(command.c_str(), "r");
    if (out == nullptr) return -1;
    double seconds = -1;
    if (std::fscanf(out, "%lf", &seconds) != 1) seconds = -1;
    pclose(out);
    return seconds;
}

std::vector<double> parseSizes(const std::string& list) {
    std::vector<double> sizes;
    std::stringstream in(list);
    for (std::string item; std::getline(in, item, ',');) sizes.push_back(std::stod(item));
    return sizes;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<double> sizes{1.0 / 16, 1.0 / 4, 1.0, 4.0, 16.0};
    bool manyKeys = true;
    bool withPeers = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--sizes" && i + 1 < argc) {
            sizes = parseSizes(argv[++i]);
        } else if (arg == "--no-many-keys") {
            manyKeys = false;
        } else if (arg == "--cpu" && i + 1 < argc) {
            gCpu = std::atoi(argv[++i]);
        } else if (arg == "--runs" && i + 1 < argc) {
            gRuns = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--rounds" && i + 1 < argc) {
            gRounds = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--peers") {
            withPeers = true;
        } else {
            std::fprintf(stderr,
                         "usage: %s [--sizes a,b,..] [--no-many-keys] [--peers] [--cpu N] [--runs "
                         "N] [--rounds N]\n",
                         argv[0]);
            return 2;
        }
    }
#if defined(__linux__)
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(gCpu, &one);
    sched_setaffinity(0, sizeof one, &one);  // one core, like the floor and the peers
#endif

    const fs::path root =
        fs::temp_directory_path() / ("vt-sumsort-bench-" + std::to_string(getpid()));
    std::printf("%-9s %10s %8s %11s %9s %8s %9s %8s %8s %8s\n", "case", "lines", "keys",
                "bytes read", "time ms", "ns/line", "floor ms", "x floor", "heap MB", "x input");
    double largePerLine = -1, largeSeconds = -1, largestPerLine = -1, largestScale = 0;
    fs::path largeDir;
    std::vector<std::pair<double, std::size_t>> cases;
    for (double scale : sizes) cases.emplace_back(scale, 0);
    if (manyKeys) cases.emplace_back(1.0, 2000000);
    for (const auto& [scale, keys] : cases) {
        const fs::path dir = root / (std::to_string(scale) + "-" + std::to_string(keys));
        fs::create_directories(dir);
        const vt::bench::Input input = vt::bench::generateInput(dir, scale, 42, keys);
        // The summation and the floor in turn, so that both see the machine
        // as it is at the time; the heap is the first round's.
        Measured m;
        double floor = -1;
        for (int round = 0; round < gRounds; ++round) {
            const Measured r = measure(dir, input.stems, gRuns);
            const double f = floorSeconds(argv[0], dir, static_cast<int>(input.stems.size()));
            if (round == 0 || r.result != 0) m = r;
            m.seconds = std::min(m.seconds, r.seconds);
            if (f > 0 && (floor < 0 || f < floor)) floor = f;
            if (r.result != 0) break;
        }
        const double n = static_cast<double>(input.linesPerFile * input.stems.size());
        const double perLine = m.seconds * 1e9 / n;
        const std::string name =
            keys != 0 ? std::string("many keys") : (std::ostringstream() << scale).str();
        std::printf("%-9s %10.0f %8zu %11llu %9.1f %8.1f %9.1f %8.2f %8.1f %8.2f%s\n", name.c_str(),
                    n, input.keys, static_cast<unsigned long long>(input.bytes), m.seconds * 1e3,
                    perLine, floor * 1e3, m.seconds / floor, m.peakHeap / 1e6,
                    m.peakHeap / static_cast<double>(input.bytes),
                    m.result == 0 && static_cast<std::size_t>(m.reportLines) >= input.keys * 6 / 10
                        ? ""
                        : "  (summation failed)");
        if (keys == 0 && scale == 1.0) {
            largeSeconds = m.seconds;
            largePerLine = perLine;
            largeDir = dir;
        } else {
            if (keys == 0 && scale > largestScale) {
                largestScale = scale;
                largestPerLine = perLine;
            }
            fs::remove_all(dir);
        }
    }
    if (largePerLine > 0 && largestScale > 1)
        std::printf("\ngrowth: %.1f ns per line at %g times the large case, %.1f at 1: %.2f\n",
                    largestPerLine, largestScale, largePerLine, largestPerLine / largePerLine);
    if (withPeers && largeSeconds > 0) {
        std::printf("\nthe large case by its peers (one core):\n");
        double fastest = -1;
        for (const Peer& peer : peers(8)) {
            if (!installed(peer.tool)) {
                std::printf("  %-38s not installed\n", peer.name);
                continue;
            }
            const double seconds = scriptSeconds(largeDir, peer.tool, peer.script);
            if (seconds < 0) {
                std::printf("  %-38s failed\n", peer.name);
                continue;
            }
            std::printf("  %-38s %9.1f ms  summation %.3f of it\n", peer.name, seconds * 1e3,
                        largeSeconds / seconds);
            if (fastest < 0 || seconds < fastest) fastest = seconds;
        }
        if (fastest > 0)
            std::printf("  the summation takes %.3f of the fastest\n", largeSeconds / fastest);
    }
    fs::remove_all(root);
    return 0;
}
