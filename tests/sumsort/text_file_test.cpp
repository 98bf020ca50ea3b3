// The 8-bit text layer: line ends, the end-of-text byte, wide text, and
// reading that does not trust the size a file reports.
#include "sumsort/text_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/fault_fs.h"
#include "tests/support/temp_dir.h"

namespace {

using vt::test::FaultFileSystem;
using vt::test::TempDir;

// The lines of a file's bytes, as the summation sees them.
std::vector<std::string> linesOf(const std::string& bytes) {
    TempDir dir;
    dir.write("f.txt", bytes);
    const std::optional<std::string> text = vt::readTextFile(dir.file(L"f.txt"));
    std::vector<std::string> lines;
    if (text) vt::forEachTextLine(*text, [&](std::string_view l) { lines.emplace_back(l); });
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

TEST(TextWriter, WritesCrLfAndEightBitBytes) {
    TempDir dir;
    auto file = vt::platform::fileSystem().createForWriting(dir.file(L"out.txt"));
    ASSERT_NE(file, nullptr);
    vt::TextWriter writer(std::move(file));
    EXPECT_TRUE(writer.write("(\"12\" \"ks\")\n"));
    EXPECT_TRUE(
        writer.write("\x9E\xE8"
                     "a\rb\n\n"));
    EXPECT_TRUE(writer.write("\xE1??\n"));
    EXPECT_TRUE(writer.close());
    EXPECT_EQ(dir.read("out.txt"),
              "(\"12\" \"ks\")\r\n\x9E\xE8"
              "a\rb\r\n\r\n\xE1??\r\n");
}

TEST(TextWriter, TextWrittenAsIsKeepsItsBytesAndItsPlace) {
    TempDir dir;
    vt::TextWriter writer(vt::platform::fileSystem().createForWriting(dir.file(L"raw.txt")));
    EXPECT_TRUE(writer.write("a\n"));
    EXPECT_TRUE(writer.writeAsIs("b\r\nc\nd"));
    EXPECT_TRUE(writer.write("e\n"));
    EXPECT_TRUE(writer.writeAsIs(""));
    EXPECT_TRUE(writer.close());
    EXPECT_EQ(dir.read("raw.txt"), "a\r\nb\r\nc\nde\r\n");
}

TEST(TextWriter, LargeTextReachesTheFileWhole) {
    TempDir dir;
    std::string text;
    for (int i = 0; i < 50000; ++i) text += std::to_string(i) + " 1.00 0\n";
    vt::TextWriter writer(vt::platform::fileSystem().createForWriting(dir.file(L"big.txt")));
    EXPECT_TRUE(writer.write(text));
    EXPECT_TRUE(writer.close());
    std::string expected;
    for (int i = 0; i < 50000; ++i) expected += std::to_string(i) + " 1.00 0\r\n";
    EXPECT_EQ(dir.read("big.txt"), expected);
}

TEST(ReadTextFile, ReadsToTheEndWhateverSizeIsReported) {
    TempDir dir;
    std::string content;
    for (int i = 0; i < 20000; ++i) content += "k" + std::to_string(i) + " 1\r\n";
    dir.write("q.e01", content + "\x1A" + "garbage");

    FaultFileSystem fs;
    for (std::uint64_t pretended : {std::uint64_t{0}, std::uint64_t{7}, std::uint64_t{1} << 62}) {
        const auto& fault = fs.reading(L"q.e01", {.size = pretended});
        const auto text = vt::readTextFile(dir.file(L"q.e01"));
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(*text, content) << "size reported " << pretended;
        EXPECT_GE(fault.fired(), 1) << "size reported " << pretended;
    }
    EXPECT_EQ(fs.openFiles, 0);

    EXPECT_FALSE(vt::readTextFile(dir.file(L"missing")).has_value());
    const auto& fault = fs.reading(L"q.e01", {.failAfter = 100});  // the second read fails
    EXPECT_FALSE(vt::readTextFile(dir.file(L"q.e01")).has_value()) << "a failed read is no text";
    EXPECT_EQ(fault.fired(), 1);
}

}  // namespace
