// What no failure of the process may do to the report: a run killed at any
// point leaves it empty or complete, runs at the same time never mix their
// sums, files that are no regular files are refused at once, a report that
// is a symbolic link never writes its target, and a catalogue line of a
// million quotes costs no more than its length.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "sumsort/summation.h"
#include "tests/support/numbered_sums.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using vt::test::strayFiles;
using vt::test::TempDir;

std::vector<std::wstring> gAlerts;
void recordAlert(std::wstring_view name) { gAlerts.emplace_back(name); }

int summation(const TempDir& dir, const std::vector<std::wstring>& stems, int typ = 1) {
    gAlerts.clear();
    return vt::runSummation(stems, dir.file(L"01.tmp"), typ, dir.name() + L"\\", L"01",
                            &recordAlert);
}

// Four quantity files over 20,000 keys, large enough for a report written
// in several pieces; and the report they give.
struct Input {
    std::vector<std::wstring> stems = vt::test::kNumberedStems;
    std::string report;
};

Input writeInput(const TempDir& dir) {
    Input input;
    vt::test::writeNumberedSums(dir, 20000);
    EXPECT_EQ(summation(dir, input.stems), vt::kSummationDone);
    input.report = dir.read("01.tmp");
    EXPECT_NE(input.report.find("(\"14\" \"ks\" \"1.25\" \"1.25\" \"1.25\" \"1.25\" \"5.00\")\r\n"),
              std::string::npos);
    return input;
}

// The platform's file system, with the process killed when the chosen
// event comes. The run creates two files new and puts each in the report's
// place: first the empty file, then the report.
class KillingFileSystem final : public vt::platform::FileSystem {
  public:
    enum class At { catalogueRead, created, nthWrite, beforeReplace, afterReplace };
    // |which|: the file created new, or put in place, that the event comes
    // at (1 the empty file, 2 the report).
    KillingFileSystem(At at, int which, int n) : at_(at), which_(which), n_(n) {
        vt::platform::setFileSystem(this);
    }
    ~KillingFileSystem() override { vt::platform::setFileSystem(nullptr); }

    std::unique_ptr<vt::platform::ReadableFile> openForReading(std::wstring_view name) override {
        if (at_ == At::catalogueRead && name.find(L"vyrobky") != std::wstring_view::npos) die();
        return real().openForReading(name);
    }
    std::unique_ptr<vt::platform::WritableFile> createForWriting(std::wstring_view name) override {
        return real().createForWriting(name);
    }
    std::unique_ptr<vt::platform::WritableFile> createNew(std::wstring_view name) override {
        auto file = real().createNew(name);
        if (++created_ != which_) return file;
        if (at_ == At::created) die();
        if (at_ != At::nthWrite) return file;
        return std::make_unique<Writable>(std::move(file), n_);
    }
    bool replace(std::wstring_view from, std::wstring_view to) override {
        const bool now = ++replaced_ == which_;
        if (now && at_ == At::beforeReplace) die();
        const bool done = real().replace(from, to);
        if (now && at_ == At::afterReplace) die();
        return done;
    }
    bool remove(std::wstring_view name) override { return real().remove(name); }
    bool removeUnheld(std::wstring_view name) override { return real().removeUnheld(name); }
    std::vector<std::wstring> namesBeside(std::wstring_view name) override {
        return real().namesBeside(name);
    }

  private:
    class Writable final : public vt::platform::WritableFile {
      public:
        Writable(std::unique_ptr<vt::platform::WritableFile> real, int n)
            : real_(std::move(real)), left_(n) {}
        bool write(std::string_view bytes) override {
            // Half of the n-th write reaches the file, then the end.
            if (--left_ == 0) {
                real_->write(bytes.substr(0, bytes.size() / 2));
                die();
            }
            return real_->write(bytes);
        }
        bool close() override { return real_->close(); }

      private:
        std::unique_ptr<vt::platform::WritableFile> real_;
        int left_;
    };
    static void die() { ::kill(::getpid(), SIGKILL); }
    static vt::platform::FileSystem& real() { return vt::platform::platformFileSystem(); }

    At at_;
    int which_;
    int n_;
    int created_ = 0;
    int replaced_ = 0;
};

// Killed at any point, a run leaves the report as it was, empty or
// complete; the next run removes what the killed one left and writes the
// report.
TEST(ReportSafety, ARunKilledAtAnyPointLeavesTheReportEmptyOrComplete) {
    TempDir dir;
    const Input input = writeInput(dir);
    ASSERT_GT(input.report.size(), std::size_t{3} << 16) << "written in several pieces";
    const std::string earlier = "an earlier report\r\n";
    using At = KillingFileSystem::At;
    const struct {
        const char* what;
        At at;
        int which;
        int n;
        const std::string& report;
    } cases[] = {
        {"the empty file just created", At::created, 1, 0, earlier},
        {"about to put the empty file in place", At::beforeReplace, 1, 0, earlier},
        {"the empty file just put in place", At::afterReplace, 1, 0, ""},
        {"reading the catalogue", At::catalogueRead, 0, 0, ""},
        {"the unfinished report just created", At::created, 2, 0, ""},
        {"the first piece half-written", At::nthWrite, 2, 1, ""},
        {"the third piece half-written", At::nthWrite, 2, 3, ""},
        {"about to put the report in place", At::beforeReplace, 2, 0, ""},
        {"the report just put in place", At::afterReplace, 2, 0, input.report},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("01.tmp", earlier);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            KillingFileSystem killing(c.at, c.which, c.n);
            summation(dir, input.stems);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the run was killed";
        EXPECT_EQ(dir.read("01.tmp"), c.report);
        for (const std::string& leaf : strayFiles(dir)) {
            EXPECT_TRUE(leaf.starts_with("01.tmp.") && leaf.ends_with(".unfinished"))
                << leaf << " looks like no report";
        }
        ASSERT_EQ(summation(dir, input.stems), vt::kSummationDone);
        EXPECT_EQ(dir.read("01.tmp"), input.report);
        EXPECT_EQ(strayFiles(dir), std::vector<std::string>{}) << "left by the killed run";
    }
}

TEST(ReportSafety, RunsAtTheSameTimeLeaveOneCompleteReport) {
    TempDir dir;
    const Input input = writeInput(dir);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        std::vector<pid_t> children;
        for (int run = 0; run < 3; ++run) {
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) _exit(summation(dir, input.stems));
            children.push_back(child);
        }
        for (const pid_t child : children) {
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == vt::kSummationDone);
        }
        EXPECT_EQ(dir.read("01.tmp"), input.report);
        EXPECT_TRUE(strayFiles(dir).empty());
    }
}

// A program that has the earlier report open reads it whole, and the run
// writes its report all the same.
TEST(ReportSafety, AProgramReadingTheEarlierReportReadsItWhole) {
    TempDir dir;
    const Input input = writeInput(dir);
    const std::string earlier(300000, 'x');
    dir.write("01.tmp", earlier);
    const int reader = ::open((dir.path() / "01.tmp").c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    std::string read(earlier.size() + 1, '\0');
    ASSERT_EQ(::read(reader, read.data(), 1000), 1000);
    ASSERT_EQ(summation(dir, input.stems), vt::kSummationDone);
    EXPECT_EQ(dir.read("01.tmp"), input.report);
    EXPECT_EQ(::read(reader, read.data() + 1000, read.size() - 1000),
              static_cast<ssize_t>(earlier.size() - 1000));
    read.resize(earlier.size());
    EXPECT_EQ(read, earlier);
    ::close(reader);
    EXPECT_TRUE(strayFiles(dir).empty());
}

// A report this program may not write is refused and left as it was, and
// another user's that it may write is replaced by a file of its own. Run as
// another user when the tests run as root, so that permissions hold.
TEST(ReportSafety, AReportNotOursIsRefusedOrReplaced) {
    const bool root = ::geteuid() == 0;
    constexpr uid_t kOther = 65534;
    const struct {
        const char* what;
        mode_t mode;
        bool othersReport;  // the report stays root's (only when run as root)
        int result;
    } cases[] = {
        {"read-only", 0444, false, vt::kSummationFileFailed},
        {"another user's, writable by all", 0666, true, vt::kSummationDone},
        {"ours, for us alone", 0600, false, vt::kSummationDone},
    };
    const mode_t mask = ::umask(0);
    ::umask(mask);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.othersReport && !root) continue;
        TempDir dir;
        const Input input = writeInput(dir);
        dir.write("01.tmp", "an earlier report\r\n");
        if (root) {
            for (const fs::directory_entry& entry : fs::directory_iterator(dir.path())) {
                ASSERT_EQ(::chown(entry.path().c_str(), kOther, kOther), 0);
            }
            ASSERT_EQ(::chown(dir.path().c_str(), kOther, kOther), 0);
            if (c.othersReport) {
                ASSERT_EQ(::chown((dir.path() / "01.tmp").c_str(), 0, 0), 0);
            }
        }
        ASSERT_EQ(::chmod((dir.path() / "01.tmp").c_str(), c.mode), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (root && (::setgid(kOther) != 0 || ::setuid(kOther) != 0)) _exit(99);
            _exit(summation(dir, input.stems));
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.result);
        EXPECT_EQ(dir.read("01.tmp"),
                  c.result == vt::kSummationDone ? input.report : "an earlier report\r\n");
        EXPECT_TRUE(strayFiles(dir).empty());
        if (c.result == vt::kSummationDone) {
            // The owner and permissions of a new file of the run.
            struct stat info {};
            ASSERT_EQ(::stat((dir.path() / "01.tmp").c_str(), &info), 0);
            EXPECT_EQ(info.st_uid, root ? kOther : ::geteuid());
            EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
        }
    }
}

// A FIFO with nobody at its other end would block any plain opening, and a
// device would be read without end: each is refused as a missing file is.
TEST(ReportSafety, FilesThatAreNoRegularFilesAreRefusedAtOnce) {
    alarm(20);  // a blocked opening ends the test program rather than hang it
    TempDir dir;
    const Input input = writeInput(dir);
    const struct {
        const char* what;
        const char* leaf;
        const char* device;  // a link to it; else a FIFO
        bool alert;
    } cases[] = {
        {"a FIFO quantity file", "F1.e01", nullptr, true},
        {"a quantity file linked to /dev/zero", "F1.e01", "/dev/zero", true},
        {"a FIFO catalogue", "vyrobky.f01", nullptr, false},
        {"a FIFO report", "01.tmp", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = dir.path() / c.leaf;
        const std::string kept = dir.read(c.leaf);
        fs::remove(path);
        if (c.device != nullptr)
            fs::create_symlink(c.device, path);
        else
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        EXPECT_EQ(summation(dir, input.stems), vt::kSummationFileFailed);
        const std::wstring wide(c.leaf, c.leaf + std::char_traits<char>::length(c.leaf));
        EXPECT_EQ(gAlerts, c.alert ? std::vector<std::wstring>{dir.file(wide)}
                                   : std::vector<std::wstring>{});
        if (std::string(c.leaf) != "01.tmp") {
            EXPECT_EQ(dir.read("01.tmp"), "");
        }
        fs::remove(path);
        dir.write(c.leaf, kept);
        EXPECT_TRUE(strayFiles(dir).empty());
    }
    alarm(0);
}

TEST(ReportSafety, AReportThatIsALinkIsReplacedAndItsTargetKept) {
    TempDir dir;
    const Input input = writeInput(dir);
    dir.write("target.txt", "not a report\r\n");
    fs::remove(dir.path() / "01.tmp");
    fs::create_symlink(dir.path() / "target.txt", dir.path() / "01.tmp");
    EXPECT_EQ(summation(dir, input.stems), vt::kSummationDone);
    EXPECT_EQ(dir.read("target.txt"), "not a report\r\n");
    EXPECT_FALSE(fs::is_symlink(dir.path() / "01.tmp"));
    EXPECT_EQ(dir.read("01.tmp"), input.report);

    // Also when the summation fails after emptying: the link is gone, the
    // target as it was.
    fs::remove(dir.path() / "01.tmp");
    fs::create_symlink(dir.path() / "target.txt", dir.path() / "01.tmp");
    fs::remove(dir.path() / "vyrobky.f01");
    EXPECT_EQ(summation(dir, input.stems), vt::kSummationFileFailed);
    EXPECT_EQ(dir.read("target.txt"), "not a report\r\n");
    EXPECT_EQ(dir.read("01.tmp"), "");
}

// A key of a million characters and a catalogue line of a million double
// quotes, which names a key at every length: each is hashed as a prefix of
// the line, not on its own.
TEST(ReportSafety, ACatalogueLineOfAMillionQuotesForAMillionCharacterKey) {
    TempDir dir;
    const std::string key(999'990, '"');
    const std::string line(1'000'000, '"');
    dir.write("F0.e01", key + " 1\r\n7 2\r\n");
    dir.write("vyrobky.f01", "(\"7\" \"m\")\r\n" + line + "\r\n");
    ASSERT_EQ(summation(dir, {L"F0"}, 0), vt::kSummationDone);
    std::string quoted;
    for (char c : key) quoted += c == '"' ? "\\\"" : std::string(1, c);
    EXPECT_EQ(dir.read("01.tmp"), "(\"7\" \"m\" \"2.00\")\r\n(\"" + quoted + "\"" +
                                      line.substr(key.size() + 3) + " \"1.00\")\r\n");
}

}  // namespace
