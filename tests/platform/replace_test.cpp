// Files created new and put in another's place in one step, on every
// platform (under Wine too): the way a finished report replaces the one
// before it; and a report emptied so that the next is written over its
// storage, where the platform does that.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "platform/fs.h"
#include "tests/support/temp_dir.h"

namespace {

using vt::platform::platformFileSystem;
using vt::test::TempDir;

TEST(ReplaceFile, TheNewFileTakesTheOldOnesPlace) {
    TempDir dir;
    dir.write("01.tmp", "an earlier report\r\n");
    auto file = platformFileSystem().createNew(dir.file(L"01.tmp.new"));
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->write("the new report\r\n"));
    ASSERT_TRUE(file->close());
    file.reset();

    EXPECT_EQ(platformFileSystem().createNew(dir.file(L"01.tmp.new")), nullptr)
        << "a name that is taken is not created again";
    ASSERT_TRUE(platformFileSystem().replace(dir.file(L"01.tmp.new"), dir.file(L"01.tmp")));
    EXPECT_EQ(dir.read("01.tmp"), "the new report\r\n");
    EXPECT_FALSE(dir.exists("01.tmp.new"));
    EXPECT_FALSE(platformFileSystem().replace(dir.file(L"01.tmp.new"), dir.file(L"01.tmp")))
        << "nothing to put in place";
    EXPECT_EQ(dir.read("01.tmp"), "the new report\r\n");

    EXPECT_TRUE(platformFileSystem().remove(dir.file(L"01.tmp")));
    EXPECT_FALSE(platformFileSystem().remove(dir.file(L"01.tmp")));
    EXPECT_TRUE(dir.empty());
}

#ifdef _WIN32
TEST(ReuseFile, NotDoneOnWindows) {
    TempDir dir;
    dir.write("01.tmp", "an earlier report\r\n");
    const auto reuse = platformFileSystem().emptyForReuse(
        dir.file(L"01.tmp"), dir.file(L"01.tmp.spare"), dir.file(L"01.tmp.empty"));
    EXPECT_EQ(reuse.file, nullptr);
    EXPECT_FALSE(reuse.emptied);
    EXPECT_EQ(dir.read("01.tmp"), "an earlier report\r\n");
    EXPECT_FALSE(dir.exists("01.tmp.spare"));
    EXPECT_FALSE(dir.exists("01.tmp.empty"));
}
#else
ino_t inodeOf(const std::filesystem::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

vt::platform::FileSystem::Reuse emptyForReuse(const TempDir& dir) {
    return platformFileSystem().emptyForReuse(dir.file(L"01.tmp"), dir.file(L"01.tmp.spare"),
                                              dir.file(L"01.tmp.empty"));
}

TEST(ReuseFile, TheNextReportIsWrittenOverTheEarlierOnesStorage) {
    TempDir dir;
    dir.write("01.tmp", "an earlier report, longer than the next\r\n");
    const ino_t earlier = inodeOf(dir.path() / "01.tmp");
    auto [file, emptied] = emptyForReuse(dir);
#if defined(__linux__)
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(emptied);
    EXPECT_EQ(dir.read("01.tmp"), "") << "emptied at once";
    // (The moved file is not read here while it is open: an opening would
    // wait for its lease.)
    EXPECT_FALSE(dir.exists("01.tmp.empty"));
    // A child forked meanwhile holds a copy of the descriptor until it ends.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::sleep(30);
        _exit(0);
    }
    ASSERT_TRUE(file->write("the next report\r\n"));
    ASSERT_TRUE(file->close());
    const int reader = ::open((dir.path() / "01.tmp.spare").c_str(), O_RDONLY | O_NONBLOCK);
    EXPECT_GE(reader, 0) << "no lease left on the closed file";
    if (reader >= 0) ::close(reader);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(dir.read("01.tmp.spare"), "the next report\r\n") << "cut after the last byte";
    ASSERT_TRUE(platformFileSystem().replace(dir.file(L"01.tmp.spare"), dir.file(L"01.tmp")));
    EXPECT_EQ(dir.read("01.tmp"), "the next report\r\n");
    EXPECT_EQ(inodeOf(dir.path() / "01.tmp"), earlier);
#else
    EXPECT_EQ(file, nullptr);
    EXPECT_FALSE(emptied);
    EXPECT_EQ(dir.read("01.tmp"), "an earlier report, longer than the next\r\n");
    EXPECT_FALSE(dir.exists("01.tmp.spare"));
    (void)earlier;
#endif
}

// A report that is no regular file of one name is left as it was.
TEST(ReuseFile, AReportHeldElsewhereIsNeverWrittenOver) {
    const std::string earlier = "an earlier report\r\n";
    const struct {
        const char* what;
        std::function<void(const TempDir&)> hold;
        std::function<void(const TempDir&)> check;
    } cases[] = {
        {"no report yet",
         [](const TempDir& dir) { std::filesystem::remove(dir.path() / "01.tmp"); },
         [](const TempDir& dir) { EXPECT_FALSE(dir.exists("01.tmp")); }},
        {"a second name",
         [](const TempDir& dir) {
             std::filesystem::create_hard_link(dir.path() / "01.tmp", dir.path() / "other");
         },
         [&](const TempDir& dir) { EXPECT_EQ(dir.read("other"), earlier); }},
        {"a symbolic link",
         [](const TempDir& dir) {
             std::filesystem::rename(dir.path() / "01.tmp", dir.path() / "target");
             std::filesystem::create_symlink("target", dir.path() / "01.tmp");
         },
         [&](const TempDir& dir) {
             EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "01.tmp"));
             EXPECT_EQ(dir.read("target"), earlier);
         }},
        {"a FIFO",
         [](const TempDir& dir) {
             std::filesystem::remove(dir.path() / "01.tmp");
             ASSERT_EQ(::mkfifo((dir.path() / "01.tmp").c_str(), 0600), 0);
         },
         [](const TempDir& dir) { EXPECT_TRUE(std::filesystem::is_fifo(dir.path() / "01.tmp")); }},
        {"the spare name taken", [](const TempDir& dir) { dir.write("01.tmp.spare", "its own"); },
         [](const TempDir& dir) { EXPECT_EQ(dir.read("01.tmp.spare"), "its own"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write("01.tmp", earlier);
        c.hold(dir);
        const auto reuse = emptyForReuse(dir);
        EXPECT_EQ(reuse.file, nullptr);
        EXPECT_FALSE(reuse.emptied);
        c.check(dir);
        if (!std::filesystem::is_symlink(dir.path() / "01.tmp") &&
            std::filesystem::is_regular_file(dir.path() / "01.tmp")) {
            EXPECT_EQ(dir.read("01.tmp"), earlier);
        }
        if (std::string(c.what) != "the spare name taken") {
            EXPECT_FALSE(dir.exists("01.tmp.spare"));
        }
        EXPECT_FALSE(dir.exists("01.tmp.empty"));
    }
}

TEST(ReuseFile, AProgramReadingTheReportReadsItWhole) {
    TempDir dir;
    const std::string earlier(100000, 'x');
    dir.write("01.tmp", earlier);
    const int reader = ::open((dir.path() / "01.tmp").c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    const auto reuse = emptyForReuse(dir);
    EXPECT_EQ(reuse.file, nullptr);
    EXPECT_TRUE(reuse.emptied);
    EXPECT_EQ(dir.read("01.tmp"), "") << "emptied with a file of its own";
    EXPECT_FALSE(dir.exists("01.tmp.spare"));
    EXPECT_FALSE(dir.exists("01.tmp.empty"));
    std::string read(earlier.size() + 1, '\0');
    EXPECT_EQ(::read(reader, read.data(), read.size()), static_cast<ssize_t>(earlier.size()));
    read.resize(earlier.size());
    EXPECT_EQ(read, earlier);
    ::close(reader);
}
#endif

}  // namespace
