// The 8-bit text layer: the end-of-text byte, bytes passed through, and
// reading that does not trust the size a file reports.
#include "sumsort/text_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fault_fs.h"
#include "tests/support/record_lines.h"
#include "tests/support/temp_dir.h"

namespace {

using vt::test::FaultFileSystem;
using vt::test::TempDir;

// The lines of a file's bytes, as the summation reads the file.
std::vector<std::string> linesOf(const std::string& bytes) {
    TempDir dir;
    dir.write("f.txt", bytes);
    vt::TextBuffer buffer;
    std::vector<std::string> lines;
    if (buffer.read(dir.file(L"f.txt")))
        vt::test::forEachLine(buffer.text(), [&](std::string_view l) { lines.emplace_back(l); });
    return lines;
}

TEST(TextLines, LineEndsAndEndOfText) {
    using Lines = std::vector<std::string>;
    const struct {
        std::string raw;
        Lines lines;
    } cases[] = {
        {"a 1\r\nb 2\r\n", {"a 1", "b 2"}},
        {"a 1\nb 2", {"a 1", "b 2"}},  // line feeds alone; a last line without end
        {"a\r\n\r\n\nb", {"a", "", "", "b"}},
        {"a\rb\r\r\n", {"a\rb\r"}},  // a carriage return without line feed stays
        {"a\r", {"a\r"}},
        {"a 1\r\n\x1A"
         "b 2\r\n",
         {"a 1"}},  // 0x1A ends the text
        {"a\r\x1A\n", {"a\r"}},
        {"\x1A", {}},
        {"", {}},
        {std::string("x\0y\xFF\xE8\r\n", 7), {std::string("x\0y\xFF\xE8", 5)}},  // bytes pass
    };
    for (const auto& c : cases) EXPECT_EQ(linesOf(c.raw), c.lines);
}

TEST(TextWriter, WritesTheBytesAsTheyStand) {
    TempDir dir;
    vt::TextWriter writer(vt::platform::fileSystem().createForWriting(dir.file(L"raw.txt")));
    EXPECT_TRUE(writer.write("(\"12\" \"ks\")\r\n\x9E\xE8"));
    EXPECT_TRUE(writer.write("a\rb\nc"));
    EXPECT_TRUE(writer.write(""));
    EXPECT_TRUE(writer.close());
    EXPECT_EQ(dir.read("raw.txt"),
              "(\"12\" \"ks\")\r\n\x9E\xE8"
              "a\rb\nc");
}

TEST(TextBuffer, ReadsToTheEndWhateverSizeIsReported) {
    TempDir dir;
    std::string content;
    for (int i = 0; i < 20000; ++i) content += "k" + std::to_string(i) + " 1\r\n";
    dir.write("q.e01", content + "\x1A" + "garbage");

    FaultFileSystem fs;
    vt::TextBuffer buffer;
    for (std::uint64_t pretended : {std::uint64_t{0}, std::uint64_t{7}, std::uint64_t{1} << 62}) {
        const auto& fault = fs.reading(L"q.e01", {.size = pretended});
        ASSERT_TRUE(buffer.read(dir.file(L"q.e01")));
        EXPECT_EQ(buffer.text(), content) << "size reported " << pretended;
        EXPECT_GE(fault.fired(), 1) << "size reported " << pretended;
    }
    EXPECT_EQ(fs.openFiles, 0);

    EXPECT_FALSE(buffer.read(dir.file(L"missing")));
    EXPECT_TRUE(buffer.text().empty());
    const auto& fault = fs.reading(L"q.e01", {.failAfter = 100});  // the second read fails
    EXPECT_FALSE(buffer.read(dir.file(L"q.e01"))) << "a failed read is no text";
    EXPECT_TRUE(buffer.text().empty());
    EXPECT_EQ(fault.fired(), 1);
}

}  // namespace
