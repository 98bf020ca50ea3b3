// The two scans of a quantity file's records (the summation's, and the
// benchmark floor's) against the plain reading of its lines: the same keys
// and the same quantities, bit for bit, whatever the bytes, and nothing
// taken from the bytes after the text.
#include "sumsort/record_scan.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/floor_scan.h"
#include "tests/support/record_lines.h"

namespace {

using Records = std::vector<std::pair<std::string, std::uint64_t>>;

Records reference(std::string_view text) {
    Records out;
    vt::test::forEachRecordLine(text, [&](std::string_view key, double quantity) {
        out.emplace_back(std::string(key), std::bit_cast<std::uint64_t>(quantity));
    });
    return out;
}

// The scans of |text|, in a block of exactly its size and 8 bytes more,
// the first 8 bytes of |after|: a read beyond them is outside the block.
std::pair<Records, Records> scans(const std::string& text, const std::string& after) {
    const std::unique_ptr<char[]> block(new char[text.size() + 8]);
    std::memcpy(block.get(), text.data(), text.size());
    std::memcpy(block.get() + text.size(), after.data(), 8);
    const std::string_view view(block.get(), text.size());
    Records plain, padded;
    auto into = [](Records& out) {
        return [&out](std::string_view key, double quantity) {
            out.emplace_back(std::string(key), std::bit_cast<std::uint64_t>(quantity));
        };
    };
    vt::bench::forEachRecord(view, into(plain));
    vt::forEachPaddedRecord(view, into(padded));
    return {plain, padded};
}

TEST(RecordScan, AgreesWithTheLinesOnATable) {
    const std::string texts[] = {
        "",
        "k 1.25\r\n",
        "k 1.25",
        "k 1.25\r",
        "k 1.25\n\n\r\nk -0.5\r\n",
        "key\r\n",
        "key",
        "\r\r\n",
        " 5\r\n",
        "k \r\n",
        "k -\r\n",
        "k .5\r\n",
        "k 5.\r\n",
        "k +5\r\n",
        "k 1e3\r\n",
        "k 1.5 7\r\n",
        "k  2\r\n",
        "k 2 \r\n",
        "k 2\rx\r\n",
        "a\rb 3\r\n",
        "k 1234567890.12345\r\n",
        "k 1234567890.123456\r\n",
        "k 99999999999999999999\r\n",
        "k -0\r\n",
        "verylongkeyname-over-eight-bytes 12.5\r\nshort 1\n",
        // Keys about one and two words long, ending the text or not.
        "12345678 1\r\n1234567 2",
        "123456789 1\r\n123456789",
        "123456789012345 2\r\n1234567890123456",
        "1234567890123456 3\n12345678901234567 4",
        "12345678901234567",
        std::string("nul\0key 4\r\n", 11),
        // Bytes below the space in keys, in the first word and past it.
        "tab\tkey 5\r\n",
        "longer-key\x01x 6\r\n",
    };
    // Padding of zeros, of the start of more records, and of line ends that
    // would end a text's last line if they counted.
    const std::string afters[] = {std::string(8, '\0'), " 7\r\n 9 9\n", "\r\n\r\n\r\n\r\n",
                                  "\n\r\n\r\n\r\n\r"};
    for (const std::string& t : texts) {
        for (const std::string& after : afters) {
            const auto [plain, padded] = scans(t, after);
            const Records expected = reference(t);
            EXPECT_EQ(plain, expected) << "memchr scan of \"" << t << "\"";
            EXPECT_EQ(padded, expected) << "word scan of \"" << t << "\"";
        }
    }
}

TEST(RecordScan, AgreesWithTheLinesOnRandomBytes) {
    // Bytes that make and break records: digits, points, signs, spaces,
    // line ends, an exponent, and a letter.
    const std::string alphabet = "0123456789..--  \r\n\n\ne+k";
    std::mt19937 random(1234);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const std::size_t length = random() % 64;
        for (std::size_t i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
        std::string after;
        for (int i = 0; i < 8; ++i) after += alphabet[random() % alphabet.size()];
        const auto [plain, padded] = scans(text, after);
        const Records expected = reference(text);
        ASSERT_EQ(plain, expected) << "memchr scan, round " << round;
        ASSERT_EQ(padded, expected) << "word scan, round " << round;
    }
}

}  // namespace
