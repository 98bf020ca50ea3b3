// Files created new and put in another's place in one step, on every
// platform (under Wine too): the way a finished report replaces the one
// before it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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

}  // namespace
