// The catalogue: which line a key names, its text, and searches that resume.
#include "sumsort/catalogue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sumsort/key_sums.h"
#include "tests/support/listed_keys.h"

namespace {

using vt::Catalogue;
using vt::test::ListedCatalogue;

TEST(CatalogueText, BetweenTheKeysQuoteAndTheLastParenthesis) {
    const struct {
        const char* line;
        std::size_t keyLength;
        const char* text;
    } cases[] = {
        {"(\"12\" \"ks\")", 2, " \"ks\""},
        {"(\"12\" \"ks\" \"(a) b\") ; note", 2, " \"ks\" \"(a) b\""},
        {"(\"12\" \"ks\"", 2, " \"ks\""},  // no ")": to the end of the line
        {"(\"12\")", 2, ""},
        {"(\"1)\" x", 2, ""},  // the last ")" before the text: empty
        {"(\"7\" \"100 %\")", 1, " \"100 %\""},
    };
    for (const auto& c : cases) EXPECT_EQ(vt::catalogueText(c.line, c.keyLength), c.text) << c.line;
}

TEST(Catalogue, MatchesOnlyAtTheLineStart) {
    ListedCatalogue catalogue(
        "(\"12\" \"ks\")\n"
        "(\"123\" \"m\")\n"
        "xx1\" \"odd\")\n"    // the first two characters are not examined
        "(\"a\"b\" \"q\")\n"  // names the key a and the key a"b
        "(\"9\" \"12\")\n",
        {"12", "123", "1", "a\"b", "a", "ks", "\"12", ""});
    EXPECT_EQ(catalogue.lookUp("12"), " \"ks\"");
    EXPECT_EQ(catalogue.lookUp("123"), " \"m\"");
    EXPECT_EQ(catalogue.lookUp("1"), " \"odd\"");
    EXPECT_EQ(catalogue.lookUp("a\"b"), " \"q\"");
    EXPECT_EQ(catalogue.lookUp("a"), "b\" \"q\"");
    EXPECT_FALSE(catalogue.lookUp("ks").has_value());
    EXPECT_FALSE(catalogue.lookUp("\"12").has_value());
    EXPECT_FALSE(catalogue.lookUp("").has_value());
}

TEST(Catalogue, EachPieceKeepsItsOwnLines) {
    // In pieces of three lines: the fourth line starts its piece where the
    // first started the piece before.
    ListedCatalogue catalogue(
        "(\"a\" \"A\")\r\n(\"x\" \"X\")\r\n(\"x\")\r\n(\"b\" \"B\")\r\n(\"a\" \"again\")\r\n",
        {"a", "b"});
    EXPECT_EQ(catalogue.lookUp("b"), " \"B\"");
    EXPECT_EQ(catalogue.lookUp("a"), " \"again\"");
    EXPECT_EQ(catalogue.lookUp("a"), " \"A\"");
}

TEST(Catalogue, SearchesResumeAfterTheLastMatchAndWrap) {
    ListedCatalogue catalogue(
        "(\"5\" \"first 5\")\n"    // 0
        "(\"7\" \"first 7\")\n"    // 1
        "(\"5\" \"second 5\")\n"   // 2
        "(\"8\" \"eight\")\n"      // 3
        "(\"7\" \"second 7\")\n",  // 4
        {"5", "7", "8", "6"});
    EXPECT_EQ(catalogue.lookUp("7"), " \"first 7\"");  // the first search starts at the start
    EXPECT_EQ(catalogue.resumeLine(), 2u);
    EXPECT_EQ(catalogue.lookUp("5"), " \"second 5\"");  // at or after line 2
    EXPECT_EQ(catalogue.lookUp("7"), " \"second 7\"");
    EXPECT_EQ(catalogue.lookUp("5"), " \"first 5\"");  // wraps round from the end
    EXPECT_EQ(catalogue.lookUp("8"), " \"eight\"");
    EXPECT_EQ(catalogue.lookUp("8"), " \"eight\"");  // after its own line: wraps to it
    EXPECT_FALSE(catalogue.lookUp("6").has_value());
    EXPECT_EQ(catalogue.resumeLine(), 0u) << "a miss makes the next search begin at the start";
    EXPECT_EQ(catalogue.lookUp("5"), " \"first 5\"");
}

// The keys of a summation, as it gives them to the catalogue, except that
// every other look-up is given a wrong hint, which must not change its answer.
class SummedKeys final : public Catalogue::Keys {
  public:
    explicit SummedKeys(const vt::KeySums& sums) : sums_(sums) {}
    void prefetch(std::uint64_t hash) const override { sums_.prefetchFind(hash); }
    std::uint32_t prefetchKey(std::uint64_t hash) const override {
        return sums_.prefetchFound(hash);
    }
    std::uint32_t number(std::string_view key, std::uint64_t hash, std::uint32_t hint) override {
        if (++calls_ % 2 == 0) hint = static_cast<std::uint32_t>((hint + 1) % sums_.keyCount());
        return sums_.find(key, hash, hint);
    }

  private:
    const vt::KeySums& sums_;
    std::size_t calls_ = 0;
};

TEST(Catalogue, KeysOfASummationOverManyLinesEachNamingSeveral) {
    // Line n names three keys, all summed, of up to 16 characters or more;
    // the last line names one more key that is not.
    auto keyOf = [](int n) { return "catalogue-key-" + std::to_string(n); };
    std::string quantities;
    std::string text;
    std::vector<std::string> lines;
    for (int n = 0; n < 200; ++n) {
        quantities += keyOf(n) + " 1\r\n";
        quantities += keyOf(n) + "\"x 1\r\n" + keyOf(n) + "\"x\"y 1\r\n";
        lines.push_back("(\"" + keyOf(n) + "\"x\"y\" \"line " + std::to_string(n) + "\")");
    }
    lines.push_back("(\"" + keyOf(7) + "\"z\" \"again\")");
    quantities += "not-in-the-catalogue 1\r\n";
    for (const std::string& line : lines) text += line + "\r\n";
    const std::string padded = quantities + std::string(8, '\0');

    vt::KeySums sums(false, 1);
    sums.addLines(std::string_view(padded).substr(0, quantities.size()), quantities.size());
    sums.endFile(0);
    SummedKeys keys(sums);
    Catalogue catalogue(sums.longestKey(), sums.keyCount(), keys);
    catalogue.addLines(text);
    catalogue.finish();

    auto expectLine = [&](std::uint32_t number, std::size_t line) {
        const std::string_view key = sums.key(number);
        EXPECT_EQ(catalogue.lookUp(number, key.size()), vt::catalogueText(lines[line], key.size()))
            << key;
    };
    const auto absent = static_cast<std::uint32_t>(sums.keyCount() - 1);
    for (std::uint32_t number = 0; number < absent; ++number) {
        // Each key in its own line: the one a search begins at, or wrapped to.
        const std::string_view key = sums.key(number);
        expectLine(number, static_cast<std::size_t>(std::stoi(std::string(key.substr(14)))));
    }
    const std::uint32_t seven = sums.find(keyOf(7), vt::keyHash(keyOf(7)));
    ASSERT_NE(seven, vt::KeyTable::kNone);
    expectLine(seven, 200);
    expectLine(seven, 7);
    EXPECT_FALSE(catalogue.lookUp(absent, sums.key(absent).size()).has_value());
}

}  // namespace
