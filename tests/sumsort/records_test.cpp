// Record lines, their fields and the key order, as the summation reads and
// sorts them (record_scan.h, KeySums).
#include "sumsort/records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "sumsort/key_sums.h"
#include "sumsort/record_scan.h"

namespace {

using vt::keySortForm;

// |count| keys of up to 12 characters from |alphabet|, at random: few
// characters, so that forms and their first bytes often agree.
std::vector<std::string> randomKeys(const std::string& alphabet, unsigned seed, int count) {
    std::mt19937 random(seed);
    std::vector<std::string> keys;
    for (int i = 0; i < count; ++i) {
        std::string key;
        const std::size_t length = random() % 13;
        for (std::size_t c = 0; c < length; ++c) key += alphabet[random() % alphabet.size()];
        keys.push_back(key);
    }
    return keys;
}

TEST(KeySortForm, WorkedExamples) {
    const struct {
        const char* key;
        const char* form;
    } cases[] = {
        {"7", "!!70"},
        {"12", "!120"},
        {"10", "!100"},
        {"123", "1230"},
        {"1234", "12340"},
        {"7a", "!!7a"},
        {"12a", "!12a"},
        {"123a", "123a"},
        {"a", "!!!a"},
        {"A1", "!A10"},
        {"0", "zzz0"},
        {"05", "zz50"},
        {"012", "z120"},
        {"0a", "zzza"},
        // A key with a character up to '9' at its end counts as a number.
        {"1.", "!1.0"},
        {"2-", "!2-0"},
        {"3/", "!3/0"},
        // The empty key (a record that begins with a space).
        {"", "!!!0"},
        // Letters above 0x7F are suffixes too; '0' beyond the third place stays.
        {"12\xE1", "!12\xE1"},
        {"1000", "10000"},
        {"0000", "z0000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(keySortForm(c.key), c.form) << "key " << c.key;
        // Only the key counts: the text from the first space on does not.
        EXPECT_EQ(keySortForm(std::string(c.key) + " 1.5 3"), c.form) << "record of " << c.key;
    }
}

TEST(KeySortForm, HeadAndRestSplitItAfterItsEighthCharacter) {
    // Keys of every length up to 12 from characters that the form's rules
    // treat apart: so the closing "0" and the filler fall at each place.
    for (const std::string& key : randomKeys("0!9az\x9A", 7, 3000)) {
        const std::string form = keySortForm(key);
        const vt::KeySortRest rest = vt::keySortRest(key);
        std::uint64_t head = 0;
        for (std::size_t c = 0; c < 8; ++c)
            head = head << 8 | (c < form.size() ? static_cast<unsigned char>(form[c]) : 0u);
        EXPECT_EQ(vt::keySortHead(key), head) << "key " << key;
        EXPECT_EQ(std::string(rest.chars) + (rest.closing ? "0" : ""),
                  form.size() > 8 ? form.substr(8) : "")
            << "key " << key;
    }
}

// A quantity file's text with the 8 readable bytes after it that the
// summation's scans need.
class PaddedText {
  public:
    explicit PaddedText(std::string text) : bytes_(std::move(text)), size_(bytes_.size()) {
        bytes_.append(8, '\0');
    }
    std::string_view text() const { return std::string_view(bytes_).substr(0, size_); }

  private:
    std::string bytes_;
    std::size_t size_;
};

// The distinct keys of a file of one record per key, in the summation's key
// order.
std::vector<std::string> sortedKeys(const std::vector<std::string>& keys) {
    std::string text;
    for (const std::string& key : keys) text += key + " 1\n";
    const PaddedText file(text);
    vt::KeySums sums(false, 1);
    sums.addLines(file.text(), file.text().size());
    sums.endFile(0);
    std::vector<std::string> out;
    for (const std::uint32_t k : sums.keyOrder()) out.emplace_back(sums.key(k));
    return out;
}

TEST(KeyOrder, SortsTheKeyListOfTheApplication) {
    EXPECT_EQ(sortedKeys({"1", "2", "7a", "10", "12", "12a", "100", "1000", "999", "a", "A", "A1",
                          "05", "0", "0a", "012"}),
              (std::vector<std::string>{"A", "a", "1", "2", "7a", "10", "12", "12a", "A1", "100",
                                        "1000", "999", "012", "05", "0", "0a"}));
    EXPECT_EQ(sortedKeys({"99", "20", "9", "10"}),
              (std::vector<std::string>{"9", "10", "20", "99"}));
}

TEST(KeyOrder, EqualFormsByKeyTextAndFormsPastTheirFirstEightCharacters) {
    // 5 and !!5 share the form !!50, 05 and zz5 the form zz50.
    EXPECT_EQ(sortedKeys({"5", "!!5", "zz5", "05"}),
              (std::vector<std::string>{"!!5", "5", "05", "zz5"}));
    // Byte codes compare unsigned: a Czech letter sorts after ASCII ones.
    EXPECT_EQ(sortedKeys({"\x9A"
                          "a",
                          "za"}),
              (std::vector<std::string>{"za",
                                        "\x9A"
                                        "a"}));
    // Forms that agree in their first eight characters (one closed by its
    // "0" just after them, above the '!' of another), and one that ends
    // within them.
    EXPECT_EQ(
        sortedKeys({"12345678b", "123456789", "12345678a", "1234567", "12345678", "12345678!"}),
        (std::vector<std::string>{"1234567", "12345678!", "12345678", "123456789", "12345678a",
                                  "12345678b"}));
}

TEST(KeyOrder, AgreesWithComparingFormsThenKeysOnRandomKeys) {
    std::vector<std::string> keys = randomKeys("0!9az\x9A\xFF", 99, 5000);
    // And keys whose forms share their first eight characters or more, so
    // that the rests decide: short tails of characters about the closing
    // "0" ('/' just below it) after long common prefixes.
    const std::vector<std::string> tails = randomKeys("0/!9a", 5, 3000);
    const std::string prefixes[] = {"1234567", "12345678", "123456789", "0123456", "12a4567"};
    for (std::size_t i = 0; i < tails.size(); ++i)
        keys.push_back(prefixes[i % std::size(prefixes)] + tails[i].substr(0, 3));
    std::vector<std::string> expected = keys;
    std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
        const int c = keySortForm(a).compare(keySortForm(b));
        return c != 0 ? c < 0 : a < b;
    });
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    EXPECT_EQ(sortedKeys(keys), expected);
}

TEST(RecordLine, KeyAndQuantity) {
    const struct {
        const char* record;
        const char* key;
        double quantity;
    } cases[] = {
        {"12 1.5", "12", 1.5},
        {"12 1.75 3", "12", 1.75},  // the text after a second space has no meaning
        {"12", "12", 0.0},          // no space: the whole line is the key
        {" 2.5", "", 2.5},          // a leading space: the empty key keeps its quantity
        {"7  3", "7", 0.0},         // the quantity is only what stands between the spaces
        {"7 3x", "7", 3.0},         // the number stops at the first character not its own
        {"Dla\x9e"
         "ba 4",
         "Dla\x9e"
         "ba",
         4.0},
        {"a\r 1", "a\r", 1.0},  // a lone carriage return belongs to the key
    };
    for (const auto& c : cases) {
        const PaddedText file(std::string(c.record) + "\r\n");
        std::vector<std::pair<std::string, double>> records;
        vt::forEachPaddedRecord(file.text(), [&](std::string_view key, double quantity) {
            records.emplace_back(key, quantity);
        });
        ASSERT_EQ(records.size(), 1u) << c.record;
        EXPECT_EQ(records[0].first, c.key) << c.record;
        EXPECT_EQ(records[0].second, c.quantity) << c.record;
    }
}

TEST(ParseQuantity, DecimalNumbersOfTheCLocaleOnly) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"1.5", 1.5},    {"-2", -2.0},    {"+3.25", 3.25},  {" \t4", 4.0},      {".5", 0.5},
        {"5.", 5.0},     {"1e3", 1000},   {"2.5E-1", 0.25}, {"1e", 1.0},        {"1e+", 1.0},
        {"12abc", 12.0}, {"3,5", 3.0},    {"abc", 0.0},     {"", 0.0},          {".", 0.0},
        {"-", 0.0},      {"0x1A", 0.0},   {"inf", 0.0},     {"-infinity", 0.0}, {"nan", 0.0},
        {"1e400", 0.0},  {"-1e400", 0.0}, {"0.1", 0.1},     {"1e-400", 0.0},
    };
    for (const auto& c : cases) EXPECT_EQ(vt::parseQuantity(c.text), c.value) << c.text;
    EXPECT_TRUE(std::signbit(vt::parseQuantity("-0")));
}

TEST(KeySums, KeysOfAnyLengthInFirstAppearance) {
    const std::string longKey(5000, '7');
    // Two keys that differ only after their first 16 bytes.
    const PaddedText file("12 1.5\n\n" + longKey + " 2\n" + " 7\n" + "last 3\n" +
                          "abcdefghijklmnop-x 5\nabcdefghijklmnop-y 6\n 1 4");
    vt::KeySums sums(false, 1);
    sums.addLines(file.text(), file.text().size());
    sums.endFile(0);
    const std::vector<std::pair<std::string, double>> expected = {{"12", 1.5},
                                                                  {longKey, 2.0},
                                                                  {"", 8.0},
                                                                  {"last", 3.0},
                                                                  {"abcdefghijklmnop-x", 5.0},
                                                                  {"abcdefghijklmnop-y", 6.0}};
    ASSERT_EQ(sums.keyCount(), expected.size()) << "the empty line is no record";
    for (std::uint32_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(sums.key(k), expected[k].first);
        EXPECT_EQ(sums.total(k), expected[k].second) << expected[k].first;
    }
    EXPECT_EQ(sums.longestKey(), 5000u);
}

TEST(KeySums, AKeysQuantitiesAreAddedInFileOrder) {
    // 2^53 + 1 rounds back to 2^53: the order of the additions shows.
    const struct {
        const char* text;
        double total;
    } cases[] = {
        {"k 9007199254740992\nj 5\nk 1\nk 1\n", 9007199254740992.0},
        {"k 1\nj 5\nk 1\nk 9007199254740992\n", 9007199254740994.0},
    };
    for (const auto& c : cases) {
        const PaddedText file(c.text);
        vt::KeySums sums(false, 1);
        sums.addLines(file.text(), file.text().size());
        sums.endFile(0);
        ASSERT_EQ(sums.key(0), "k");
        EXPECT_EQ(sums.total(0), c.total) << c.text;
    }
}

TEST(KeySums, ManyKeys) {
    std::string text;
    for (int i = 0; i < 20000; ++i) text += std::to_string(i % 900 + 1) + " 1\n";
    const PaddedText file(text);
    vt::KeySums sums(false, 1);
    sums.addLines(file.text(), file.text().size());
    sums.endFile(0);
    const std::vector<std::uint32_t> order = sums.keyOrder();
    ASSERT_EQ(order.size(), 900u);
    for (std::size_t place = 0; place < order.size(); ++place) {
        EXPECT_EQ(sums.key(order[place]), std::to_string(place + 1)) << "numbers in numeric order";
        EXPECT_EQ(sums.total(order[place]), place < 20000 % 900 ? 23.0 : 22.0);
    }
}

TEST(KeySums, SumsThatComeBackToZeroInAFile) {
    // A file's sum that comes back to zero shows as 0.00, and the records
    // after it go on from there: in files whose ends go through all keys and
    // in files whose records list their keys (the third to the fifth, each
    // after a file that holds few of the keys). In the fourth "k" comes back
    // to zero far more often than there are keys, which the list cannot
    // hold; "z" sums to zero and is in no other file. The fifth adds many
    // keys while it lists them, past the room its list had.
    auto hundredths = [](std::uint64_t h) { return vt::ShownSum::ofHundredths(h, false); };
    struct Expected {
        std::string key;
        double total;
        vt::ShownSum columns[5];
    };
    std::vector<Expected> expected = {
        {"a", 4.0, {hundredths(100), hundredths(200), {}, hundredths(100), {}}},
        {"b", 0.0, {}},
        {"c", 1.0, {hundredths(100), {}, {}, {}, {}}},
        {"e", 1.5, {hundredths(100), {}, hundredths(50), {}, {}}},
        {"k", 3.25, {hundredths(300), {}, {}, hundredths(25), {}}},
        {"z", 0.0, {}},
    };
    std::string first = "k 5\nk -5\nk 3\na 1\nb -2\nb 2\nc 1\ne 1\n";
    for (int i = 0; i < 20; ++i) {
        expected.push_back({"x" + std::to_string(i), 1.0, {hundredths(100), {}, {}, {}, {}}});
        first += expected.back().key + " 1\n";
    }
    std::string fourth;
    for (int i = 0; i < 1000; ++i) fourth += "k 1\nk -1\n";
    fourth += "a 1\nk 0.25\n";
    std::string fifth;
    for (int i = 0; i < 300; ++i) {
        expected.push_back({"n" + std::to_string(i), 1.0, {{}, {}, {}, {}, hundredths(100)}});
        fifth += expected.back().key + " 1\n";
    }
    const std::string files[] = {first, "a 2\nc 1\nc -1\n", "e 4\ne -4\ne 0.5\nz -0\nz 2\nz -2\n",
                                 fourth, fifth};
    vt::KeySums sums(true, 5);
    for (std::uint32_t f = 0; f < 5; ++f) {
        const PaddedText file(files[f]);
        sums.addLines(file.text(), file.text().size());
        sums.endFile(f);
    }
    sums.finishFiles();
    const std::vector<std::uint32_t> order = sums.keyOrder();
    sums.arrangeColumns(order);
    ASSERT_EQ(order.size(), expected.size());
    for (const Expected& e : expected) {
        std::size_t place = 0;
        while (place < order.size() && sums.key(order[place]) != e.key) ++place;
        ASSERT_LT(place, order.size()) << e.key;
        EXPECT_EQ(sums.total(order[place]), e.total) << e.key;
        EXPECT_FALSE(std::signbit(sums.total(order[place]))) << e.key;
        vt::ShownSum shown[5];
        sums.columnsOf(place, order[place], shown);
        for (int f = 0; f < 5; ++f)
            EXPECT_EQ(shown[f].bits(), e.columns[f].bits()) << e.key << " in file " << f;
    }
}

}  // namespace
