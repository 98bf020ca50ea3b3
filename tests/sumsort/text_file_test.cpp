// The 8-bit text layer: the end-of-text byte, bytes passed through, and
// reading that does not trust the size a file reports.
#include "sumsort/text_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/fault_fs.h"
#include "tests/support/record_lines.h"
#include "tests/support/temp_dir.h"

namespace {

using vt::test::FaultFileSystem;
using vt::test::TempDir;

// The pieces of a file as LineReader gives them, each checked to be whole
// lines but the last; nothing when a read failed.
std::optional<std::string> piecesOf(const std::wstring& name, std::size_t* count = nullptr) {
    vt::LineReader reader;
    if (!reader.open(name)) return std::nullopt;
    std::string all;
    std::size_t pieces = 0;
    bool lastHadLineEnd = true;
    const bool read = reader.forEachPiece([&](std::string_view piece) {
        EXPECT_TRUE(lastHadLineEnd) << "piece " << pieces << " after one that ended mid-line";
        lastHadLineEnd = piece.back() == '\n';
        all += piece;
        ++pieces;
    });
    if (!read) return std::nullopt;
    EXPECT_EQ(reader.next(), std::string_view()) << "past the end";
    if (count != nullptr) *count = pieces;
    return all;
}

// The lines of a file's bytes, as the summation reads the file.
std::vector<std::string> linesOf(const std::string& bytes) {
    TempDir dir;
    dir.write("f.txt", bytes);
    std::vector<std::string> lines;
    if (const std::optional<std::string> text = piecesOf(dir.file(L"f.txt")))
        vt::test::forEachLine(*text, [&](std::string_view l) { lines.emplace_back(l); });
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

TEST(LineReader, PiecesOfWholeLinesUpToTheEndOfText) {
    std::string lines;
    for (int i = 0; lines.size() < (std::size_t{1} << 20); ++i)
        lines += "k" + std::to_string(i) + " 1.25\r\n";
    const std::string longLine = std::string(700000, 'x') + " 2\r\n";
    const struct {
        std::string raw;
        std::string text;  // up to the first 0x1A
    } cases[] = {
        {"a 1\r\nb 2\r\n", "a 1\r\nb 2\r\n"},
        {"a 1\nb 2", "a 1\nb 2"},
        {"a 1\r\n\x1A"
         "b 2\r\n",
         "a 1\r\n"},
        {"\x1A", ""},
        {"", ""},
        {lines, lines},
        {lines + "last", lines + "last"},
        {lines.substr(0, 300000) + "\x1A" + lines, lines.substr(0, 300000)},
        {lines.substr(0, 1000) + longLine + lines, lines.substr(0, 1000) + longLine + lines},
        {longLine, longLine},
        {std::string(std::size_t{1} << 18, '\n'), std::string(std::size_t{1} << 18, '\n')},
    };
    TempDir dir;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        dir.write("f.txt", cases[i].raw);
        std::size_t pieces = 0;
        const std::optional<std::string> text = piecesOf(dir.file(L"f.txt"), &pieces);
        ASSERT_TRUE(text.has_value()) << "case " << i;
        EXPECT_EQ(*text, cases[i].text) << "case " << i;
        // A megabyte of short lines comes in several pieces; one long line in one.
        if (cases[i].text.size() > (std::size_t{1} << 19)) {
            EXPECT_EQ(pieces > 1, cases[i].text != longLine) << "case " << i << ", " << pieces;
        }
    }
    EXPECT_FALSE(piecesOf(dir.file(L"missing")).has_value());
}

TEST(LineReader, AFailedReadIsNoPiece) {
    TempDir dir;
    std::string content;
    for (int i = 0; i < 200000; ++i) content += "k" + std::to_string(i) + " 1\r\n";
    dir.write("q.e01", content);
    FaultFileSystem fs;
    for (std::uint64_t pretended : {std::uint64_t{0}, std::uint64_t{7}, std::uint64_t{1} << 62}) {
        const auto& fault = fs.reading(L"q.e01", {.size = pretended});
        EXPECT_EQ(piecesOf(dir.file(L"q.e01")), content) << "size reported " << pretended;
        EXPECT_GE(fault.fired(), 1) << "size reported " << pretended;
    }
    const auto& fault = fs.reading(L"q.e01", {.failAfter = 500000});
    EXPECT_FALSE(piecesOf(dir.file(L"q.e01")).has_value()) << "a read fails after pieces came";
    EXPECT_EQ(fault.fired(), 1);
    EXPECT_EQ(fs.openFiles, 0);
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

}  // namespace
