// The summation's benchmark, on one core, in process, on Linux and in the
// 32-bit Windows build: generated inputs at 1/16, 1/4, 1, 4 and 16 times the
// large case and the many-keys case (bench/generator.h), in a folder on a
// memory file system where there is one, so that the disk is not timed.
//
// Per case: the summation and the parsing floor (bench/parse_floor.h) in
// turn in the same process, --rounds rounds of --runs runs of each, each
// timed by its best run of all, so that a shared machine's wandering speed
// tells in both alike; the cases at 1 and at the largest size are also run
// once after --idle seconds of idling (cold). The peak heap (this program's
// operator new) and the peak resident memory of one summation, in a child
// process of its own that does nothing else. With --peers (not on Windows)
// the large case also as GNU datamash, sqlite3 and an awk-and-sort pipeline
// computing the same report (grouping, per-file columns, totals, catalogue
// join), those installed.
//
//   vt_sumsort_bench [--dir DIR] [--keep] [--sizes 0.0625,0.25,1,4,16] [--no-many-keys]
//                    [--peers] [--cpu N] [--runs N] [--rounds N] [--idle SECONDS]
//
// With --dir the cases are in DIR/<case>, used as they are when generated
// before (by either build); --keep leaves them there.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "bench/generator.h"
#include "bench/heap_meter.h"
#include "bench/parse_floor.h"
#include "bench/process.h"
#include "platform/fs.h"
#include "sumsort/summation.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Options {
    fs::path dir;
    bool keep = false;
    std::vector<double> sizes{1.0 / 16, 1.0 / 4, 1.0, 4.0, 16.0};
    bool manyKeys = true;
    bool peers = false;
    int cpu = 0;
    int runs = 3;
    int rounds = 3;
    double idleSeconds = 5;
};

std::wstring prefixOf(const fs::path& dir) { return dir.wstring() + L"\\"; }

std::vector<std::wstring> quantityFiles(const fs::path& dir, const vt::bench::Input& input) {
    std::vector<std::wstring> files;
    for (const std::wstring& stem : input.stems)
        files.push_back(vt::quantityFileName(prefixOf(dir), stem, L"01"));
    return files;
}

// One summation of the case in |dir|, with TYP 1; its time in seconds, or
// -1 when it failed.
double summationSeconds(const fs::path& dir, const vt::bench::Input& input) {
    const std::wstring prefix = prefixOf(dir);
    const auto start = Clock::now();
    const int result = vt::runSummation(input.stems, prefix + L"01.tmp", 1, prefix, L"01", nullptr);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return result == vt::kSummationDone ? seconds : -1;
}

double floorSeconds(const std::vector<std::wstring>& files, std::uint64_t expectedLines) {
    const auto start = Clock::now();
    const vt::bench::FloorResult r = vt::bench::parseFloor(files);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return r.read && r.lines == expectedLines ? seconds : -1;
}

// The child's part: one summation of the case in |dir|, its peaks into
// |out| as "<result> <resident growth> <heap peak>".
int measurePeaks(const fs::path& dir, const fs::path& out) {
    vt::bench::Input input;
    if (!vt::bench::existingInput(dir, input)) return 2;
    const std::uint64_t residentBefore = vt::bench::residentBytes();
    vt::bench::resetHeapPeak();
    const std::size_t heapBefore = vt::bench::heapInUse();
    const double seconds = summationSeconds(dir, input);
    const std::uint64_t peak = vt::bench::peakResidentBytes();
    std::ofstream(out) << (seconds < 0 ? 1 : 0) << ' '
                       << (peak > residentBefore ? peak - residentBefore : 0) << ' '
                       << vt::bench::heapPeak() - heapBefore << '\n';
    return 0;
}

struct Peaks {
    bool ok = false;
    double resident = 0;
    double heap = 0;
};

Peaks peaksOf(const fs::path& dir) {
    const fs::path out = dir / "peaks.txt";
    Peaks p;
    if (vt::bench::runSelf({"--peaks", dir.string(), out.string()}) != 0) return p;
    std::ifstream in(out);
    int failed = 1;
    if (in >> failed >> p.resident >> p.heap) p.ok = failed == 0;
    return p;
}

std::uint64_t reportLines(const fs::path& dir) {
    std::ifstream report(dir / "01.tmp", std::ios::binary);
    std::uint64_t lines = 0;
    for (std::string line; std::getline(report, line);) ++lines;
    return lines;
}

#if !defined(_WIN32)
// Runs a shell script on one core; its time in seconds, or -1.
double scriptSeconds(const fs::path& dir, int cpu, const std::string& name,
                     const std::string& body) {
    const fs::path file = dir / (name + ".sh");
    std::ofstream(file) << "set -e; cd '" << dir.string() << "'\nexport LC_ALL=C\n" << body;
    const std::string command =
        "taskset -c " + std::to_string(cpu) + " bash '" + file.string() + "' >/dev/null 2>&1";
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

void runPeers(const fs::path& dir, int cpu, double seconds) {
    std::printf("\nthe large case by its peers (one core):\n");
    double fastest = -1;
    for (const Peer& peer : peers(8)) {
        if (!installed(peer.tool)) {
            std::printf("  %-38s not installed\n", peer.name);
            continue;
        }
        const double s = scriptSeconds(dir, cpu, peer.tool, peer.script);
        if (s < 0) {
            std::printf("  %-38s failed\n", peer.name);
            continue;
        }
        std::printf("  %-38s %9.1f ms\n", peer.name, s * 1e3);
        if (fastest < 0 || s < fastest) fastest = s;
    }
    if (fastest > 0)
        std::printf("  the summation takes %.3f of the fastest (goal: at most 0.05)\n",
                    seconds / fastest);
}
#endif

// The folder of a memory file system, or else the system's temporary one.
fs::path defaultFolder() {
#if defined(_WIN32)
    const fs::path memory = "Z:\\dev\\shm";  // Wine's view of Linux's /dev/shm
#else
    const fs::path memory = "/dev/shm";
#endif
    std::error_code error;
    if (fs::is_directory(memory, error)) return memory;
    std::printf(
        "note: no memory file system (%s); the files are on disk, so reading them and "
        "writing the report are timed with the disk\n",
        memory.string().c_str());
    return fs::temp_directory_path();
}

std::vector<double> parseSizes(const std::string& list) {
    std::vector<double> sizes;
    std::stringstream in(list);
    for (std::string item; std::getline(in, item, ',');) sizes.push_back(std::stod(item));
    return sizes;
}

bool parseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool value = i + 1 < argc;
        if (arg == "--dir" && value) {
            o.dir = argv[++i];
        } else if (arg == "--keep") {
            o.keep = true;
        } else if (arg == "--sizes" && value) {
            o.sizes = parseSizes(argv[++i]);
        } else if (arg == "--no-many-keys") {
            o.manyKeys = false;
        } else if (arg == "--peers") {
            o.peers = true;
        } else if (arg == "--cpu" && value) {
            o.cpu = std::atoi(argv[++i]);
        } else if (arg == "--runs" && value) {
            o.runs = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--rounds" && value) {
            o.rounds = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--idle" && value) {
            o.idleSeconds = std::atof(argv[++i]);
        } else {
            return false;
        }
    }
    return true;
}

struct Case {
    std::string name;
    double scale;  // 0 for the many-keys case
};

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--peaks") return measurePeaks(argv[2], argv[3]);
    Options o;
    if (!parseOptions(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: %s [--dir DIR] [--keep] [--sizes a,b,..] [--no-many-keys] [--peers] "
                     "[--cpu N] [--runs N] [--rounds N] [--idle SECONDS]\n",
                     argv[0]);
        return 2;
    }
    vt::bench::pinToCpu(o.cpu);
    const bool ownFolder = o.dir.empty();
    const fs::path root =
        ownFolder
            ? defaultFolder() / ("vt-sumsort-bench-" + std::to_string(vt::platform::processId()))
            : o.dir;
    std::printf("%zu-bit build, files in %s\n", sizeof(void*) * 8, root.string().c_str());
    std::printf("%-9s %10s %9s %11s %9s %7s %9s %7s %8s %6s %8s %6s %9s\n", "case", "lines", "keys",
                "bytes read", "time ms", "ns/line", "floor ms", "x floor", "heap MB", "x in",
                "res. MB", "x in", "cold ms");

    std::vector<Case> cases;
    for (const double scale : o.sizes)
        cases.push_back({(std::ostringstream() << scale).str(), scale});
    if (o.manyKeys) cases.push_back({"many keys", 0});
    const double largest = o.sizes.empty() ? 0 : *std::max_element(o.sizes.begin(), o.sizes.end());
    double largeSeconds = -1, largePerLine = -1, largeColdPerLine = -1;
    double largestPerLine = -1, largestColdPerLine = -1;
    bool failed = false;
    for (const Case& c : cases) {
        const fs::path dir = root / (c.scale == 0 ? std::string("many") : "x" + c.name);
        const vt::bench::Input input =
            c.scale == 0 ? vt::bench::manyKeysInput(dir) : vt::bench::largeInput(dir, c.scale);
        const std::vector<std::wstring> files = quantityFiles(dir, input);
        const double lines = static_cast<double>(input.linesPerFile * input.stems.size());
        const Peaks peaks = peaksOf(dir);
        // Cold: the first run after the machine has idled.
        double cold = -1;
        if (c.scale == 1.0 || (c.scale == largest && largest > 1)) {
            vt::bench::idle(o.idleSeconds);
            cold = summationSeconds(dir, input);
        }
        double best = -1, floor = -1;
        auto keepBest = [](double& b, double s) {
            if (s > 0 && (b < 0 || s < b)) b = s;
            return s > 0;
        };
        bool ok = peaks.ok;
        for (int round = 0; round < o.rounds && ok; ++round) {
            for (int run = 0; run < o.runs && ok; ++run)
                ok = keepBest(best, summationSeconds(dir, input));
            for (int run = 0; run < o.runs && ok; ++run)
                ok = keepBest(floor, floorSeconds(files, input.linesPerFile * input.stems.size()));
        }
        ok = ok && reportLines(dir) == input.distinctKeys;
        failed = failed || !ok;
        const double bytes = static_cast<double>(input.bytes);
        const double perLine = best * 1e9 / lines;
        std::printf("%-9s %10.0f %9llu %11llu %9.1f %7.1f %9.1f %7.2f %8.1f %6.2f %8.1f %6.2f ",
                    c.name.c_str(), lines, static_cast<unsigned long long>(input.distinctKeys),
                    static_cast<unsigned long long>(input.bytes), best * 1e3, perLine, floor * 1e3,
                    best / floor, peaks.heap / 1e6, peaks.heap / bytes, peaks.resident / 1e6,
                    peaks.resident / bytes);
        if (cold > 0) {
            std::printf("%9.1f", cold * 1e3);
        } else {
            std::printf("%9s", "");
        }
        std::printf("%s\n", ok ? "" : "  (failed)");
        std::fflush(stdout);
        if (c.scale == 1.0) {
            largeSeconds = best;
            largePerLine = perLine;
            largeColdPerLine = cold * 1e9 / lines;
        } else if (c.scale == largest) {
            largestPerLine = perLine;
            largestColdPerLine = cold * 1e9 / lines;
        }
        const bool peersHere = o.peers && c.scale == 1.0;
        if (!o.keep && !peersHere) fs::remove_all(dir);
    }
    if (largePerLine > 0 && largestPerLine > 0) {
        std::printf(
            "\ntime per line at %g times the large case against the large case "
            "(goal: at most 1.5): warm %.2f, cold %.2f (cold against the large case "
            "warm: %.2f)\n",
            largest, largestPerLine / largePerLine, largestColdPerLine / largeColdPerLine,
            largestColdPerLine / largePerLine);
    }
#if !defined(_WIN32)
    if (o.peers && largeSeconds > 0) runPeers(root / "x1", o.cpu, largeSeconds);
#else
    if (o.peers && largeSeconds > 0) std::printf("\nthe peers run in the Linux build only\n");
#endif
    if (!o.keep) {
        std::error_code error;
        if (ownFolder) {
            fs::remove_all(root, error);
        } else {
            fs::remove_all(root / "x1", error);
        }
    }
    return failed ? 1 : 0;
}
