// Record lines, their fields and their key order.
#include "sumsort/records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using vt::keySortForm;
using vt::RecordArray;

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

// Sorts records made of |keys| and gives back the keys in order.
std::vector<std::string> sortedKeys(const std::vector<std::string>& keys) {
    std::string text;
    for (const std::string& key : keys) text += key + " 1\n";
    RecordArray array;
    vt::readRecordLines(text, array);
    vt::sortRecords(array);
    std::vector<std::string> out;
    for (const vt::RecordKey& key : array.keys) {
        out.insert(out.end(), key.count, std::string(key.key));
    }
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

TEST(KeyOrder, EqualFormsAreOrderedByKeySoThatARunNeverSplits) {
    // 5 and !!5 share the form !!50, 05 and zz5 the form zz50: each key's
    // records must stay neighbours, whatever the input order.
    const std::vector<std::string> sorted =
        sortedKeys({"5", "!!5", "5", "zz5", "05", "!!5", "zz5", "5", "05"});
    EXPECT_EQ(sorted,
              (std::vector<std::string>{"!!5", "!!5", "5", "5", "5", "05", "05", "zz5", "zz5"}));
    // Byte codes compare unsigned: a Czech letter sorts after ASCII ones.
    EXPECT_EQ(sortedKeys({"\x9A"
                          "a",
                          "za"}),
              (std::vector<std::string>{"za",
                                        "\x9A"
                                        "a"}));
}

TEST(KeyOrder, RecordsOfOneKeyKeepTheirFileOrder) {
    RecordArray array;
    vt::readRecordLines("b 1\na 2\nb 3\na 4\nb 5\n", array);
    vt::sortRecords(array);
    std::vector<double> quantities;
    for (const vt::RecordKey& key : array.keys) {
        for (std::uint32_t i = key.first; i < key.first + key.count; ++i) {
            quantities.push_back(array.records[array.byKey[i]].quantity);
        }
    }
    EXPECT_EQ(quantities, (std::vector<double>{2, 4, 1, 3, 5}));
}

TEST(SplitRecordLine, Fields) {
    const struct {
        const char* record;
        const char* key;
        double quantity;
        int index;
    } cases[] = {
        {"12 1.5", "12", 1.5, 0},
        {"12 1.75 3", "12", 1.75, 3},
        {"12", "12", 0.0, 0},           // no space: the whole line is the key
        {" 2.5", "", 2.5, 0},           // a leading space: the empty key keeps its quantity
        {"7  3", "7", 0.0, 3},          // the quantity is only what stands between the spaces
        {"7 3 x", "7", 3.0, 0},         // an index that is no number reads as 0
        {"7 3 -12abc", "7", 3.0, -12},  // the integer stops at the first non-digit
        {"7 3 99999999999", "7", 3.0, 2147483647},
        {"Dla\x9e"
         "ba 4",
         "Dla\x9e"
         "ba",
         4.0, 0},
        {"a\r 1", "a\r", 1.0, 0},  // a lone carriage return belongs to the key
    };
    for (const auto& c : cases) {
        const vt::RecordFields f = vt::splitRecordLine(c.record);
        EXPECT_EQ(f.key, c.key) << c.record;
        EXPECT_EQ(f.quantity, c.quantity) << c.record;
        EXPECT_EQ(f.index, c.index) << c.record;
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

TEST(ReadRecordLines, WholeLinesOfAnyLengthToTheEnd) {
    const std::string longKey(5000, '7');
    const std::string text = "12 1.5\n\n" + longKey + " 2\n" + " 7\n" + "last 3\n 1 4";
    RecordArray array;
    vt::readRecordLines(text, array);
    ASSERT_EQ(array.records.size(), 5u) << "the empty line is no record";
    ASSERT_EQ(array.keys.size(), 4u);
    EXPECT_EQ(array.keys[0].key, "12");
    EXPECT_EQ(array.keys[1].key, longKey);
    EXPECT_EQ(array.keys[1].form, longKey + "0");
    const vt::RecordKey& empty = array.keys[2];
    EXPECT_EQ(empty.key, "");
    ASSERT_EQ(empty.count, 2u);
    EXPECT_EQ(empty.sum, 8.0);
    EXPECT_EQ(array.records[array.byKey[empty.first]].quantity, 7.0);
    EXPECT_EQ(array.records[array.byKey[empty.first + 1]].quantity, 1.0);
    EXPECT_EQ(array.records[array.byKey[empty.first + 1]].index, 4);
    EXPECT_EQ(array.keys[3].key, "last");

    vt::readRecordLines("", array);
    EXPECT_TRUE(array.records.empty());
    EXPECT_TRUE(array.keys.empty());
}

TEST(ReadRecordLines, ManyKeys) {
    std::string text;
    for (int i = 0; i < 20000; ++i) text += std::to_string(i % 900 + 1) + " 1\n";
    RecordArray array;
    vt::readRecordLines(text, array);
    vt::sortRecords(array);
    ASSERT_EQ(array.keys.size(), 900u);
    for (std::size_t k = 0; k < array.keys.size(); ++k) {
        EXPECT_EQ(array.keys[k].key, std::to_string(k + 1)) << "numbers in numeric order";
        EXPECT_EQ(array.keys[k].count, k < 20000 % 900 ? 23u : 22u);
        EXPECT_EQ(array.keys[k].sum, k < 20000 % 900 ? 23.0 : 22.0);
    }
}

}  // namespace
