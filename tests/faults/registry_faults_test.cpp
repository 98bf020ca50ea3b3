// Installation record values that no installer writes: other registry types,
// no terminator, odd byte counts, characters that are no letters, and the
// lengths at the edge of the buffer. A value is read when its data fit the
// stated 128 characters; the text then ends at its first zero or at the
// end of its data, whatever the buffer held before, and never goes past the
// buffer. Otherwise the start-up fails as for a missing value.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/utf8.h"
#include "startup/messages.h"
#include "startup/startup.h"
#include "tests/support/plugin_test.h"

namespace {

using vt::sim::Event;

constexpr std::uint32_t kRegNone = 0, kRegSz = 1, kRegExpandSz = 2, kRegBinary = 3, kRegDword = 4;

std::vector<std::uint8_t> bytesOf(const std::wstring& text, bool terminator) {
    std::vector<std::uint8_t> bytes((text.size() + (terminator ? 1 : 0)) * sizeof(wchar_t));
    std::memcpy(bytes.data(), text.c_str(), bytes.size());
    return bytes;
}

class RegistryFaultsTest : public vt::test::PluginTest {};

TEST_F(RegistryFaultsTest, UnusualValuesOfTheRecord) {
    const std::wstring longest(127, L'p');  // fills the buffer before each case
    std::vector<std::uint8_t> oddCount = bytesOf(L"Eva", false);
    oddCount.push_back(0x41);
    const std::vector<std::uint8_t> allOnes(2 * sizeof(wchar_t), 0xFF);
    std::wstring ones(2, L'\0');
    std::memcpy(ones.data(), allOnes.data(), allOnes.size());

    const struct Case {
        const char* what;
        std::uint32_t type;
        std::vector<std::uint8_t> bytes;
        bool read;
        std::wstring text;  // LG3 when read
    } cases[] = {
        {"a number", kRegDword, {0x41, 0, 0, 0}, true, L"A"},
        {"a string without terminator", kRegSz, bytesOf(L"Eva", false), true, L"Eva"},
        {"binary text without terminator", kRegBinary, bytesOf(L"BC", false), true, L"BC"},
        {"no data at all", kRegNone, {}, true, L""},
        {"a byte beyond the last character", kRegSz, oddCount, true, L"Eva"},
        {"unexpanded variable", kRegExpandSz, bytesOf(L"%USERNAME%", true), true, L"%USERNAME%"},
        {"a zero inside", kRegSz, bytesOf(std::wstring(L"Jan\0Novak", 9), true), true, L"Jan"},
        {"bytes that are no characters", kRegBinary, allOnes, true, ones},
        {"127 characters", kRegSz, bytesOf(std::wstring(127, L'u'), true), true,
         std::wstring(127, L'u')},
        {"128 characters", kRegSz, bytesOf(std::wstring(128, L'u'), true), false, L""},
        {"128 characters without terminator", kRegSz, bytesOf(std::wstring(128, L'u'), false), true,
         std::wstring(128, L'u')},
        {"129 characters without terminator", kRegSz, bytesOf(std::wstring(129, L'u'), false),
         false, L""},
        {"a large binary value", kRegBinary, std::vector<std::uint8_t>(100000, 0x20), false, L""},
    };
    for (const Case& c : cases) {
        const auto row = nextCase(c.what);
        setRecord(L"C:\\" + longest.substr(3));
        host().registry().setRaw(vt::test::kRecordKey, L"UserName", c.type, c.bytes);
        EXPECT_EQ(vt::sw(nullptr), c.read ? RTNORM : RTERROR);
        if (c.read) {
            ASSERT_TRUE(host().symbol(L"LG3"));
            EXPECT_EQ(host().symbol(L"LG3")->text, c.text);
            EXPECT_EQ(printed(L"LG4"), L"\"Firma\"") << "the next value is read whole";
        } else {
            EXPECT_EQ(host().commandLine(), vt::kRecordUnreadable);
            EXPECT_TRUE(host().events(Event::Kind::PutSym).empty());
            EXPECT_TRUE(host().events(Event::Kind::Command).empty());
            EXPECT_EQ(vt::moduleFlags().complete, 0);
        }
    }
}

// Each of the four values in turn stored as 128 characters without
// terminator, right after values that filled the buffer: read exactly.
TEST_F(RegistryFaultsTest, EveryValueEndsAtItsOwnData) {
    const wchar_t* names[] = {L"Path", L"UserName", L"Company", L"CurrVer"};
    const wchar_t* symbols[] = {L"GENV", L"LG3", L"LG4", L"VEKTOMAVER"};
    for (int i = 0; i < 4; ++i) {
        const auto row = nextCase(vt::platform::toUtf8(names[i]));
        const std::wstring full(127, L'f');
        setRecord(L"C:\\" + full.substr(3), full, full, full);
        const std::wstring value = std::wstring(127, L'v') + L'w';
        host().registry().setRaw(vt::test::kRecordKey, names[i], kRegSz, bytesOf(value, false));
        ASSERT_EQ(vt::sw(nullptr), RTNORM);
        ASSERT_TRUE(host().symbol(symbols[i]));
        EXPECT_EQ(host().symbol(symbols[i])->text, value);
    }
}

}  // namespace
