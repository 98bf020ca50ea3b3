// Runs on one report that others run or read at the same time, on every
// platform (under Wine too): runs in processes of their own never fail and
// leave a complete report, a program that has the earlier report open reads
// it whole while a run goes on, readers never see part of a report, and
// what runs that were ended on the way leave is removed by the next run.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#if defined(_WIN32)
#include "platform/winapi/win32.h"
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>
#endif

#include "platform/utf8.h"
#include "sumsort/summation.h"
#include "tests/support/numbered_sums.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using vt::test::strayFiles;
using vt::test::TempDir;

int summation(const TempDir& dir, int typ = 1) {
    return vt::runSummation(vt::test::kNumberedStems, dir.file(L"01.tmp"), typ, dir.name() + L"\\",
                            L"01", nullptr);
}

// The inputs of vt_report_runner: four quantity files over 5,000 keys, and
// the two reports they give, with and without a column per file; each is
// written in several pieces.
struct Reports {
    std::string withColumns;
    std::string totalsOnly;
};

Reports writeInput(const TempDir& dir) {
    vt::test::writeNumberedSums(dir, 5000);
    Reports reports;
    EXPECT_EQ(summation(dir, 0), vt::kSummationDone);
    reports.totalsOnly = dir.read("01.tmp");
    EXPECT_EQ(summation(dir, 1), vt::kSummationDone);
    reports.withColumns = dir.read("01.tmp");
    EXPECT_GT(reports.totalsOnly.size(), std::size_t{1} << 16);
    return reports;
}

std::unique_ptr<vt::test::StartedProcess> startRunner(const TempDir& dir, int runs,
                                                      bool alternate = false) {
    std::vector<std::string> args = {vt::platform::toUtf8(dir.name()), std::to_string(runs)};
    if (alternate) args.push_back("alternate");
    return vt::test::startProcess(VT_REPORT_RUNNER, args);
}

// A function run on a thread of its own until join().
class Background {
  public:
    template <typename Fn>
    explicit Background(Fn fn) : fn_(std::move(fn)) {
#if defined(_WIN32)
        thread_ = CreateThread(nullptr, 0, &Background::run, this, 0, nullptr);
#else
        thread_ = std::thread(fn_);
#endif
    }
    ~Background() { join(); }
    void join() {
#if defined(_WIN32)
        if (thread_ != nullptr) {
            WaitForSingleObject(thread_, INFINITE);
            CloseHandle(thread_);
            thread_ = nullptr;
        }
#else
        if (thread_.joinable()) thread_.join();
#endif
    }

  private:
#if defined(_WIN32)
    static DWORD WINAPI run(void* self) {
        static_cast<Background*>(self)->fn_();
        return 0;
    }
    HANDLE thread_ = nullptr;
#else
    std::thread thread_;
#endif
    std::function<void()> fn_;
};

// The report opened as the C runtime opens a file to read it: reading and
// writing shared, deletion not (on Windows).
class Reader {
  public:
    explicit Reader(const fs::path& path) {
#if defined(_WIN32)
        file_ = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        open_ = file_ != INVALID_HANDLE_VALUE;
#else
        fd_ = ::open(path.c_str(), O_RDONLY);
        open_ = fd_ >= 0;
#endif
    }
    ~Reader() { close(); }
    bool open() const { return open_; }
    // Up to |most| bytes more, 4 KiB at a time as a C runtime reads.
    std::string read(std::size_t most) {
        std::string bytes(most, '\0');
        std::size_t got = 0;
        while (open_ && got < most) {
#if defined(_WIN32)
            DWORD part = 0;
            if (!ReadFile(file_, bytes.data() + got,
                          static_cast<DWORD>(std::min(most - got, kPiece)), &part, nullptr) ||
                part == 0)
                break;
#else
            const ssize_t part = ::read(fd_, bytes.data() + got, std::min(most - got, kPiece));
            if (part <= 0) break;
#endif
            got += static_cast<std::size_t>(part);
        }
        bytes.resize(got);
        return bytes;
    }
    void close() {
        if (!open_) return;
#if defined(_WIN32)
        CloseHandle(file_);
#else
        ::close(fd_);
#endif
        open_ = false;
    }

  private:
    static constexpr std::size_t kPiece = 4096;
#if defined(_WIN32)
    HANDLE file_ = INVALID_HANDLE_VALUE;
#else
    int fd_ = -1;
#endif
    bool open_ = false;
};

TEST(ReportRuns, RunsAtTheSameTimeNeverFail) {
    TempDir dir;
    const Reports reports = writeInput(dir);
    constexpr int kRuns = 8;
    for (const int writers : {2, 4, 6}) {
        SCOPED_TRACE(std::to_string(writers) + " runs at the same time");
        std::vector<std::unique_ptr<vt::test::StartedProcess>> runners;
        for (int i = 0; i < writers; ++i) {
            runners.push_back(startRunner(dir, kRuns));
            ASSERT_NE(runners.back(), nullptr);
        }
        for (auto& runner : runners) EXPECT_EQ(runner->wait(), 0) << "runs that failed";
        EXPECT_EQ(dir.read("01.tmp"), reports.withColumns);
        EXPECT_EQ(strayFiles(dir), std::vector<std::string>{});
    }
}

// The reader holds the earlier report for 100 ms while a run goes on: on
// Windows the run waits for it to be closed, elsewhere it goes past it.
TEST(ReportRuns, AReaderOfTheEarlierReportReadsItWholeAndTheRunSucceeds) {
    TempDir dir;
    const Reports reports = writeInput(dir);
    const std::string earlier(300000, 'x');
    dir.write("01.tmp", earlier);
    Reader reader(dir.path() / "01.tmp");
    ASSERT_TRUE(reader.open());
    std::string read = reader.read(100);
    std::atomic<bool> done{false};
    int result = -1;
    Background run([&] {
        result = summation(dir);
        done = true;
    });
#if defined(_WIN32)
    Sleep(100);
    EXPECT_FALSE(done) << "the run waited for the reader";
    read += reader.read(earlier.size());
    reader.close();
    run.join();
#else
    run.join();
    ::usleep(100000);
    read += reader.read(earlier.size());
    reader.close();
#endif
    EXPECT_EQ(result, vt::kSummationDone);
    EXPECT_TRUE(read == earlier) << "read " << read.size() << " bytes of " << earlier.size();
    EXPECT_EQ(dir.read("01.tmp"), reports.withColumns);
    EXPECT_EQ(strayFiles(dir), std::vector<std::string>{});
}

// Runs ended at random points, several at a time, each round; the run after
// them removes every unfinished file they left, and the report is always
// empty or complete.
TEST(ReportRuns, WhatRunsEndedOnTheWayLeaveTheNextRunRemoves) {
    TempDir dir;
    const Reports reports = writeInput(dir);
    std::mt19937 random(19);
    int leftOver = 0;
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<std::unique_ptr<vt::test::StartedProcess>> runners;
        for (int i = 0; i < 3; ++i) {
            runners.push_back(startRunner(dir, 0));
            ASSERT_NE(runners.back(), nullptr);
        }
        // Long enough for the runners to start and run a few times.
        const int wait = 100 + static_cast<int>(random() % 200);
#if defined(_WIN32)
        Sleep(static_cast<DWORD>(wait));
#else
        ::usleep(static_cast<useconds_t>(wait) * 1000);
#endif
        for (auto& runner : runners) runner->end();
        const std::string report = dir.read("01.tmp");
        EXPECT_TRUE(report.empty() || report == reports.withColumns) << report.size();
        for (const std::string& leaf : strayFiles(dir)) {
            EXPECT_TRUE(leaf.starts_with("01.tmp.") && leaf.ends_with(".unfinished")) << leaf;
            ++leftOver;
        }
        ASSERT_EQ(summation(dir), vt::kSummationDone);
        EXPECT_EQ(dir.read("01.tmp"), reports.withColumns);
        EXPECT_EQ(strayFiles(dir), std::vector<std::string>{});
    }
    EXPECT_GT(leftOver, 0) << "some runs were ended with an unfinished file";
}

#if !defined(_WIN32)
// Six runs write the report over and over, with and without columns in
// turn, while four readers read it whole: each reads an empty report or one
// of the two, never part of one.
TEST(ReportRuns, ReadersNeverSeePartOfAReport) {
    TempDir dir;
    const Reports reports = writeInput(dir);
    std::atomic<bool> writing{true};
    std::atomic<int> cut{0};
    std::atomic<int> whole{0};
    std::vector<std::unique_ptr<Background>> readers;
    for (int i = 0; i < 4; ++i) {
        readers.push_back(std::make_unique<Background>([&] {
            while (writing) {
                Reader reader(dir.path() / "01.tmp");
                if (!reader.open()) continue;
                const std::string text = reader.read(reports.withColumns.size() + 1);
                if (text == reports.withColumns || text == reports.totalsOnly)
                    ++whole;
                else if (!text.empty())
                    ++cut;
            }
        }));
    }
    std::vector<std::unique_ptr<vt::test::StartedProcess>> runners;
    for (int i = 0; i < 6; ++i) runners.push_back(startRunner(dir, 20, true));
    for (auto& runner : runners) EXPECT_EQ(runner->wait(), 0) << "runs that failed";
    writing = false;
    readers.clear();
    EXPECT_EQ(cut.load(), 0) << "reads of part of a report, of " << cut + whole;
    EXPECT_GT(whole.load(), 0);
}

// Someone else's lease on a quantity file (as a file server takes) is
// waited for until it is given back, and a lease on the report is not in
// the way at all.
TEST(ReportRuns, LeasesOfOthersAreWaitedFor) {
    TempDir dir;
    const Reports reports = writeInput(dir);
    const struct {
        const char* what;
        const char* leaf;
        int lease;
        bool broken;  // our opening asks for the lease back
    } cases[] = {
        {"a write lease on a quantity file", "F2.e01", F_WRLCK, true},
        {"a read lease on the report", "01.tmp", F_RDLCK, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t holder = ::fork();
        ASSERT_GE(holder, 0);
        if (holder == 0) {
            // Holds the lease until asked for it (then 100 ms more), or
            // until told that the run is over: exits 1 when asked, else 0.
            sigset_t signals;
            sigemptyset(&signals);
            sigaddset(&signals, SIGRTMIN);
            sigaddset(&signals, SIGUSR1);
            sigprocmask(SIG_BLOCK, &signals, nullptr);
            const int fd =
                ::open((dir.path() / c.leaf).c_str(), c.lease == F_WRLCK ? O_RDWR : O_RDONLY);
            char answer = fd >= 0 && ::fcntl(fd, F_SETSIG, SIGRTMIN) == 0 &&
                                  ::fcntl(fd, F_SETLEASE, c.lease) == 0
                              ? 'y'
                              : 'n';
            (void)!::write(ready[1], &answer, 1);
            const timespec most{60, 0};
            const bool asked = sigtimedwait(&signals, nullptr, &most) == SIGRTMIN;
            if (asked) ::usleep(100000);
            _exit(asked ? 1 : 0);
        }
        char answer = 0;
        ASSERT_EQ(::read(ready[0], &answer, 1), 1);
        ::close(ready[0]);
        ::close(ready[1]);
        if (answer != 'y') {
            ::kill(holder, SIGKILL);
            ::waitpid(holder, nullptr, 0);
            GTEST_SKIP() << "no leases here";
        }
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(summation(dir), vt::kSummationDone);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(dir.read("01.tmp"), reports.withColumns);
        ::kill(holder, SIGUSR1);
        int status = 0;
        ASSERT_EQ(::waitpid(holder, &status, 0), holder);
        ASSERT_TRUE(WIFEXITED(status));
        if (c.broken) {
            EXPECT_EQ(WEXITSTATUS(status), 1) << "the lease was asked for";
            EXPECT_GE(took, std::chrono::milliseconds(100)) << "and waited for";
        } else {
            EXPECT_EQ(WEXITSTATUS(status), 0) << "the lease was not asked for";
        }
    }
}
#endif

}  // namespace
