// The runtime's string: shared buffers, changes that never show through a
// copy, and the edges of its texts.
#include <gtest/gtest.h>

#include <string>

#include "platform/odrx/OdString.h"

namespace {

// Built from pointer and length, so characters after an embedded zero take part in the comparison.
std::wstring text(const OdString& s) { return std::wstring(s.c_str(), s.getLength()); }

TEST(OdStringTest, CopiesShareUntilOneChanges) {
    OdString a(L"Prgs\\");
    OdString b(a);
    OdString c;
    c = a;
    // Compares addresses, not texts: equal pointers mean one buffer.
    EXPECT_EQ(b.c_str(), a.c_str()) << "a copy shares the buffer";
    EXPECT_EQ(c.c_str(), a.c_str());

    // At this point all three share one buffer, so this append has to give b its own and leave a
    // and c as they were. The next line then appends the longer b to c, which still reads as a.
    b += L"modos8.dll";
    c += b;
    EXPECT_EQ(text(a), L"Prgs\\");
    EXPECT_EQ(text(b), L"Prgs\\modos8.dll");
    EXPECT_EQ(text(c), L"Prgs\\Prgs\\modos8.dll");

    a = a;  // assigning a string to itself keeps it
    // Source and target are the same buffer here, so the old characters must stay readable until
    // both halves are in place.
    a += a;
    EXPECT_EQ(text(a), L"Prgs\\Prgs\\");
    EXPECT_EQ(text(b), L"Prgs\\modos8.dll");
}

TEST(OdStringTest, EmptyAndPartialTexts) {
    const struct {
        const char* name;
        OdString value;
        std::wstring expected;
    } cases[] = {
        {"default", OdString(), L""},
        {"null text", OdString(static_cast<const wchar_t*>(nullptr)), L""},
        {"empty text", OdString(L""), L""},
        {"first characters", OdString(L"abcdef", 3), L"abc"},
        {"none of them", OdString(L"abc", 0), L""},
        {"a zero inside", OdString(L"a\0b", 3), std::wstring(L"a\0b", 3)},
        {"empty tails", OdString(L"x") + L"" + OdString() + static_cast<const wchar_t*>(nullptr),
         L"x"},
        {"onto the empty string", OdString() + OdString(L"y"), L"y"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text(c.value), c.expected) << c.name;
        // Reads one past the last character, which also requires c_str() to be non-null for the
        // empty strings.
        EXPECT_EQ(c.value.c_str()[c.value.getLength()], L'\0') << c.name << ": terminated";
    }
}

}  // namespace
