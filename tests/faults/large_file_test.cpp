// A quantity file of 50 MB with a line of 10 MB, NUL bytes and every byte
// from 0x80 to 0xFF: it is summed whole, in memory that stays in proportion
// to the file, and the report carries its bytes unchanged.
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tests/faults/alloc_counter.h"
#include "tests/faults/summation_fixture.h"

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// Key |i| of the ordinary lines: a letter, 8-bit characters and a NUL.
std::string keyOf(int i) {
    std::string key = "K";
    key += static_cast<char>(0x80 + i % 128);
    key += '\0';
    key += static_cast<char>(0xC0 + (i / 128) % 64);
    key += std::to_string(i);
    return key;
}

std::string money(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

class LargeFileTest : public vt::test::SummationFixture {};

TEST_F(LargeFileTest, FiftyMegabytesWithALongLineAndEightBitBytes) {
    constexpr int kKeys = 1000;
    constexpr std::size_t kFile = 50 * kMiB;
    constexpr std::size_t kLongLine = 10 * kMiB;

    // The long line's key runs through NUL and 0x80..0xFF.
    std::string longKey(kLongLine, '\0');
    for (std::size_t i = 0; i < longKey.size(); ++i)
        longKey[i] = static_cast<char>(i % 129 == 128 ? 0 : 0x80 + i % 129);
    // A third field of 8-bit bytes, which the summation does not read.
    std::string tail = " 7";
    for (int b = 0x80; b <= 0xFF; b += 3) tail += static_cast<char>(b);
    tail += std::string(1, '\0') + "\r\n";

    std::map<std::string, double> sums;
    std::string file;
    file.reserve(kFile + 4096);
    for (int line = 0; file.size() < kFile; ++line) {
        const int k = line % kKeys;
        const double quantity = (k % 8) * 0.25;
        file += keyOf(k) + " " + money(quantity) + tail;
        sums[keyOf(k)] += quantity;
        if (line == 1234) {
            file += longKey + " 2.5\r\n";
            sums[longKey] += 2.5;
        }
    }
    write("F1.e01", file);
    ASSERT_GE(file.size(), kFile);

    std::string catalogue;
    std::map<std::string, std::string> texts;
    for (int k = 0; k < kKeys; k += 3) {
        texts[keyOf(k)] =
            std::string(" \"\xE1\xE9\xED") + '\0' + "\xFF " + std::to_string(k) + "\"";
        catalogue += "(\"" + keyOf(k) + "\"" + texts[keyOf(k)] + ")\r\n";
    }
    write("vyrobky.f01", catalogue);
    const std::size_t fileBytes = file.size();
    std::string().swap(file);

    const std::size_t before = vt::test::memory::liveBytes();
    vt::test::memory::resetPeak();
    summarise({L"F1"}, 0);
    const std::size_t used = vt::test::memory::peakBytes() - before;

    EXPECT_EQ(host().commandLine(), L"");
    const std::string report = read("01.tmp");
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < report.size();) {
        const std::size_t end = report.find("\r\n", at);
        ASSERT_NE(end, std::string::npos);
        lines.push_back(report.substr(at, end + 2 - at));
        at = end + 2;
    }
    std::vector<std::string> expected;
    for (const auto& [key, sum] : sums)
        expected.push_back("(\"" + key + "\"" + texts[key] + " \"" + money(sum) + "\")\r\n");
    EXPECT_EQ(lines.size(), expected.size());
    std::sort(lines.begin(), lines.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_TRUE(lines == expected) << "the report's lines, in any order";

    // The text once, its records and the keys' sort forms.
    EXPECT_LT(used, 3 * fileBytes)
        << "peak " << used / kMiB << " MiB for a file of " << fileBytes / kMiB << " MiB";
    std::printf("peak %zu MiB for a file of %zu MiB\n", used / kMiB, fileBytes / kMiB);
}

}  // namespace
