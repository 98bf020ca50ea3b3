// Text conversion between UTF-8 and wide text: the same bytes on both
// builds, whether wide text is UTF-16 (Windows) or UTF-32 (Linux).
#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using vt::platform::fromUtf8;
using vt::platform::toUtf8;

// Wide text of the code points given: beyond U+FFFF a surrogate pair where
// wchar_t has 16 bits. Surrogates given on their own stay single units.
std::wstring wide(const std::vector<std::uint32_t>& points) {
    std::wstring out;
    for (std::uint32_t c : points) {
        // Both branches compile on either build. The size test keeps a code point whole where
        // wchar_t has 32 bits, and the second test sends single surrogates such as 0xD83D through
        // the else branch unchanged.
        if (sizeof(wchar_t) == 2 && c > 0xFFFF) {
            // For U+1F600 the offset is 0xF600: its upper bits, 0x3D, give 0xD83D, and its low ten
            // bits, 0x200, give 0xDE00.
            out += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<wchar_t>(c);
        }
    }
    return out;
}

TEST(Utf8Test, WideTextToUtf8AndBack) {
    // U+FFFD in UTF-8, expected once for each surrogate that has no partner.
    const std::string kReplacement = "\xEF\xBF\xBD";
    struct Case {
        const char* name;
        std::vector<std::uint32_t> points;
        std::string utf8;
        // False where a surrogate was replaced, since the original unit is lost. Two units that
        // form a pair read back as two only where wchar_t has 16 bits; elsewhere they come back as
        // one character.
        bool readsBack;  // fromUtf8 of |utf8| gives the text again
    };
    const Case cases[] = {
        {"ASCII and a NUL", {'a', 0, 'b'}, std::string("a\0b", 3), true},
        {"Czech", {'J', 'i', 0x159, 0xED, ' ', 0x10C}, "Ji\xC5\x99\xC3\xAD \xC4\x8C", true},
        {"last of the BMP", {0xFFFF}, "\xEF\xBF\xBF", true},
        {"emoji beyond the BMP", {0x1F600}, "\xF0\x9F\x98\x80", true},
        {"first and last beyond the BMP",
         {0x10000, 0x10FFFF},
         "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
         true},
        {"a pair as two units", {0xD83D, 0xDE00}, "\xF0\x9F\x98\x80", sizeof(wchar_t) == 2},
        {"high surrogate alone", {'a', 0xD83D, 'b'}, "a" + kReplacement + "b", false},
        {"high surrogate at the end", {0xD83D}, kReplacement, false},
        {"low surrogate alone", {0xDE00, 'x'}, kReplacement + "x", false},
        {"low before high", {0xDE00, 0xD83D}, kReplacement + kReplacement, false},
        {"two highs, then a pair",
         {0xD83D, 0xD83D, 0xDE00},
         kReplacement + "\xF0\x9F\x98\x80",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring text = wide(c.points);
        EXPECT_EQ(toUtf8(text), c.utf8);
        if (c.readsBack) {
            EXPECT_EQ(fromUtf8(c.utf8), text);
        }
    }
}

TEST(Utf8Test, InvalidUtf8BytesAreSingleCharacters) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::uint32_t> points;
    };
    // Each byte of a rejected sequence becomes the character of the same value, so three bytes of
    // a cut emoji give three characters. Decoded by plain bit arithmetic, the last row would be
    // 0x110000, one past the highest code point, and the overlong row would be a second spelling
    // of '/'.
    const Case cases[] = {
        {"a lone continuation byte", "a\x80", {'a', 0x80}},
        {"a sequence cut short", "\xF0\x9F\x98", {0xF0, 0x9F, 0x98}},
        {"an encoded surrogate", "\xED\xA0\xBD", {0xED, 0xA0, 0xBD}},
        {"an overlong slash", "\xC0\xAF", {0xC0, 0xAF}},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", {0xF4, 0x90, 0x80, 0x80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fromUtf8(c.bytes), wide(c.points));
    }
}

}  // namespace
