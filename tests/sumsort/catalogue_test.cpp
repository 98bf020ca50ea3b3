// The catalogue: which line a key names, its text, and searches that resume.
#include "sumsort/catalogue.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vt::Catalogue;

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
    Catalogue catalogue(
        "(\"12\" \"ks\")\n"
        "(\"123\" \"m\")\n"
        "xx1\" \"odd\")\n"    // the first two characters are not examined
        "(\"a\"b\" \"q\")\n"  // names the key a and the key a"b
        "(\"9\" \"12\")\n");
    EXPECT_EQ(catalogue.lookUp("12"), " \"ks\"");
    EXPECT_EQ(catalogue.lookUp("123"), " \"m\"");
    EXPECT_EQ(catalogue.lookUp("1"), " \"odd\"");
    EXPECT_EQ(catalogue.lookUp("a\"b"), " \"q\"");
    EXPECT_EQ(catalogue.lookUp("a"), "b\" \"q\"");
    EXPECT_FALSE(catalogue.lookUp("ks").has_value());
    EXPECT_FALSE(catalogue.lookUp("\"12").has_value());
    EXPECT_FALSE(catalogue.lookUp("").has_value());
}

TEST(Catalogue, SearchesResumeAfterTheLastMatchAndWrap) {
    Catalogue catalogue(
        "(\"5\" \"first 5\")\n"                        // 0
        "(\"7\" \"first 7\")\n"                        // 1
        "(\"5\" \"second 5\")\n"                       // 2
        "(\"8\" \"eight\")\n"                          // 3
        "(\"7\" \"second 7\")\n");                     // 4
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

}  // namespace
