// Files created new and put in another's place in one step, on every
// platform (under Wine too): the way a finished report replaces the one
// before it; the hold on a file created new, and what removeUnheld and
// namesBeside find.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

// A file created new is held until its object goes, closed or not, and
// only an unheld one is removed by removeUnheld; namesBeside finds the
// files named after another.
TEST(ReplaceFile, AFileCreatedNewIsHeldUntilItGoes) {
    TempDir dir;
    dir.write("01.tmp", "the report\r\n");
    dir.write("01.tmp.left", "left by a run that was stopped");
    dir.write("02.tmp.1-1.unfinished", "another report's");
    auto file = platformFileSystem().createNew(dir.file(L"01.tmp.1-1.unfinished"));
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(platformFileSystem().removeUnheld(dir.file(L"01.tmp.1-1.unfinished")));
    ASSERT_TRUE(file->write("part"));
    ASSERT_TRUE(file->close());
    EXPECT_FALSE(platformFileSystem().removeUnheld(dir.file(L"01.tmp.1-1.unfinished")))
        << "held after close() too";
    EXPECT_EQ(dir.read("01.tmp.1-1.unfinished"), "part");

    std::vector<std::wstring> beside = platformFileSystem().namesBeside(dir.file(L"01.tmp"));
    std::sort(beside.begin(), beside.end());
    EXPECT_EQ(beside,
              (std::vector<std::wstring>{dir.file(L"01.tmp"), dir.file(L"01.tmp.1-1.unfinished"),
                                         dir.file(L"01.tmp.left")}));
    EXPECT_TRUE(platformFileSystem().namesBeside(dir.file(L"none")).empty());
    EXPECT_TRUE(platformFileSystem().namesBeside(dir.file(L"none\\01.tmp")).empty())
        << "no such folder";

    file.reset();
    EXPECT_TRUE(platformFileSystem().removeUnheld(dir.file(L"01.tmp.1-1.unfinished")));
    EXPECT_FALSE(dir.exists("01.tmp.1-1.unfinished"));
    EXPECT_TRUE(platformFileSystem().removeUnheld(dir.file(L"01.tmp.left")));
    EXPECT_FALSE(platformFileSystem().removeUnheld(dir.file(L"01.tmp.left"))) << "gone";
    EXPECT_FALSE(platformFileSystem().removeUnheld(dir.name())) << "a folder";
    EXPECT_TRUE(std::filesystem::exists(dir.path()));

    // The holder itself may put its file in another's place while holding it.
    file = platformFileSystem().createNew(dir.file(L"01.tmp.1-2.unfinished"));
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->write("the next report\r\n"));
    ASSERT_TRUE(file->close());
    EXPECT_TRUE(
        platformFileSystem().replace(dir.file(L"01.tmp.1-2.unfinished"), dir.file(L"01.tmp")));
    file.reset();
    EXPECT_EQ(dir.read("01.tmp"), "the next report\r\n");
    EXPECT_FALSE(dir.exists("01.tmp.1-2.unfinished"));
}

// What cannot be written is not replaced either, on every platform: a
// read-only file and a folder are left as they were.
TEST(ReplaceFile, AFileThatMayNotBeWrittenIsNotReplaced) {
    TempDir dir;
    dir.write("01.tmp", "read-only\r\n");
    std::filesystem::permissions(dir.path() / "01.tmp", std::filesystem::perms::owner_read |
                                                            std::filesystem::perms::group_read |
                                                            std::filesystem::perms::others_read);
    std::filesystem::create_directory(dir.path() / "02.tmp");
    dir.write("new", "new\r\n");
    const bool root = [&] {
        std::ofstream probe(dir.path() / "01.tmp", std::ios::app);
        return probe.good();
    }();
    if (!root) {
        EXPECT_FALSE(platformFileSystem().replace(dir.file(L"new"), dir.file(L"01.tmp")));
        EXPECT_EQ(dir.read("01.tmp"), "read-only\r\n");
    }
    EXPECT_FALSE(platformFileSystem().replace(dir.file(L"new"), dir.file(L"02.tmp")));
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "02.tmp"));
    EXPECT_EQ(dir.read("new"), "new\r\n");
    std::filesystem::permissions(dir.path() / "01.tmp", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
}

}  // namespace
