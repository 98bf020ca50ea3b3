// The platform's own file system: files stay open to other readers and
// writers, another program's appends land at the end, and names that are no files are
// refused. (Long names: the summation's tests.)
#include "platform/fs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;
using vt::platform::platformFileSystem;

std::string readWhole(const std::wstring& name) {
    auto file = platformFileSystem().openForReading(name);
    std::string bytes;
    if (file == nullptr || !vt::platform::readAll(*file, bytes)) return "<unreadable>";
    return bytes;
}

class FileSystemTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::remove_all(dir_);  // what a process of the same number left
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::wstring name(const std::string& leaf) const { return (dir_ / leaf).wstring(); }

    const fs::path dir_ = vt::test::scratchPath("fs");
};

// Another program may read and write a file while the library has it open,
// and the library may open a file that another program holds.
TEST_F(FileSystemTest, OpenFilesAreSharedBothWays) {
    const std::wstring report = name("01.tmp");
    auto writer = platformFileSystem().createForWriting(report);
    ASSERT_NE(writer, nullptr);
    ASSERT_TRUE(writer->write("12 1.50 0\r\n"));

    auto reader = platformFileSystem().openForReading(report);
    ASSERT_NE(reader, nullptr) << "read while open for writing";
    EXPECT_EQ(reader->size(), 11u);
    {
        std::ofstream appender(fs::path(report), std::ios::binary | std::ios::app);
        ASSERT_TRUE(appender) << "appended to while open for writing and reading";
        appender << "7 2.00 1\r\n";
        EXPECT_TRUE(appender.flush());
    }
    EXPECT_TRUE(writer->close());
    EXPECT_TRUE(writer->close()) << "a second close answers as the first";
    EXPECT_EQ(readWhole(report), "12 1.50 0\r\n7 2.00 1\r\n");

    // Emptied and written anew while a reader still has it open.
    auto again = platformFileSystem().createForWriting(report);
    ASSERT_NE(again, nullptr) << "created while open for reading";
    ASSERT_TRUE(again->write("new"));
    EXPECT_TRUE(again->close());
    EXPECT_EQ(readWhole(report), "new");
}

TEST_F(FileSystemTest, NamesThatAreNoFiles) {
    EXPECT_EQ(platformFileSystem().openForReading(name("missing.e01")), nullptr);
    for (const std::wstring& folder : {dir_.wstring(), name("")}) {
        EXPECT_EQ(platformFileSystem().openForReading(folder), nullptr) << "a folder";
        EXPECT_EQ(platformFileSystem().createForWriting(folder), nullptr) << "a folder";
        EXPECT_EQ(platformFileSystem().createNew(folder), nullptr) << "a folder";
    }
    const std::wstring cut = name("F1.e01") + std::wstring(1, L'\0') + L"x";
    EXPECT_EQ(platformFileSystem().createForWriting(cut), nullptr) << "a zero in the name";
    EXPECT_FALSE(fs::exists(dir_ / "F1.e01"));
}

}  // namespace
