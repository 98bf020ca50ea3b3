/*
 * Answers the benchmark's questions about its own process through the Windows API or through Linux
 * calls, one half being compiled. On each side both memory functions go through one helper that
 * asks the system afresh at every call. runSelf blocks until the child has ended, so a caller can
 * read the files the child wrote as soon as it returns.
 */
#include "bench/process.h"

#if defined(_WIN32)
#include <windows.h>
// After windows.h, which it needs.
#include <process.h>
#include <psapi.h>
#else
#include <sched.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <fstream>
#include <sstream>

namespace vt::bench {

#if defined(_WIN32)

namespace {

PROCESS_MEMORY_COUNTERS counters() {
    PROCESS_MEMORY_COUNTERS c{};
    c.cb = sizeof c;
    // The empty structure makes both callers report 0.
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &c, sizeof c)) return {};
    return c;
}

std::wstring widened(const std::string& s) {
    return std::wstring(s.begin(), s.end());  // arguments are ASCII
}

}  // namespace

std::uint64_t residentBytes() { return counters().WorkingSetSize; }
std::uint64_t peakResidentBytes() { return counters().PeakWorkingSetSize; }

// The mask has one bit per core: core 3 is 8. |cpu| must be below the width of DWORD_PTR, 32 in a
// 32-bit build.
void pinToCpu(int cpu) { SetProcessAffinityMask(GetCurrentProcess(), DWORD_PTR{1} << cpu); }

void idle(double seconds) { Sleep(static_cast<DWORD>(seconds * 1000)); }

int runSelf(const std::vector<std::string>& args) {
    wchar_t self[MAX_PATH];
    if (GetModuleFileNameW(nullptr, self, MAX_PATH) == 0) return -1;
    // _wspawnv joins the arguments with spaces: each is quoted (none holds a
    // quote).
    std::vector<std::wstring> quoted;
    quoted.push_back(L"\"" + std::wstring(self) + L"\"");
    for (const std::string& a : args) quoted.push_back(L"\"" + widened(a) + L"\"");
    std::vector<const wchar_t*> argv;
    // Taken only once |quoted| is complete: growing it could move the strings and leave these
    // pointers dangling.
    for (const std::wstring& q : quoted) argv.push_back(q.c_str());
    argv.push_back(nullptr);
    return static_cast<int>(_wspawnv(_P_WAIT, self, argv.data()));
}

#else

namespace {

// A field of /proc/self/status in bytes ("VmRSS:  1234 kB").
std::uint64_t statusField(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        // The colon is part of the comparison, so a longer name that begins with |field| does not
        // match.
        if (line.compare(0, field.size() + 1, field + ":") != 0) continue;
        std::istringstream value(line.substr(field.size() + 1));
        std::uint64_t kb = 0;
        value >> kb;
        // The kernel gives kB of 1024 bytes: 1234 becomes 1263616.
        return kb * 1024;
    }
    return 0;
}

}  // namespace

std::uint64_t residentBytes() { return statusField("VmRSS"); }
std::uint64_t peakResidentBytes() { return statusField("VmHWM"); }

void pinToCpu(int cpu) {
    cpu_set_t one;
    // The set starts uninitialised and has to be cleared before one core is added.
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    sched_setaffinity(0, sizeof one, &one);
}

void idle(double seconds) {
    // Splits into whole seconds and nanoseconds: 2.5 gives 2 and 500000000.
    timespec t{
        static_cast<time_t>(seconds),
        static_cast<long>((seconds - static_cast<double>(static_cast<time_t>(seconds))) * 1e9)};
    // An interrupted nanosleep stores the time left in |t|, so the next turn sleeps only the
    // remainder.
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

int runSelf(const std::vector<std::string>& args) {
    // Stands in the place of argv[0], so |args| reach the child's main from argv[1] on.
    std::vector<std::string> all{"/proc/self/exe"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        execv("/proc/self/exe", argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and the stdio buffers
        // copied from the parent, which would otherwise be written twice.
        _exit(127);
    }
    int status = 0;
    // A child ended by a signal has no exit code and gives -1 as well.
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

#endif

}  // namespace vt::bench
