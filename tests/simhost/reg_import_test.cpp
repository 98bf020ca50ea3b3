// Importing registry export files: the system's limits on key names and
// depth, line ends, deep keys with many values, and writes the registry
// refuses. On Windows the values go into the system's registry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/path.h"
#include "simhost/registry.h"
#include "simhost/simhost.h"
#include "tests/support/host_test.h"

namespace {

using vt::platform::toUtf8;
using vt::sim::Registry;

const std::wstring kBase = L"HKEY_CURRENT_USER\\Software\\Vektoma simulated host test";

class RegImportTest : public vt::test::HostTest {
  protected:
    static Registry& reg() { return vt::sim::Host::instance().registry(); }

    static std::string file(const std::wstring& body) {
        return vt::platform::toUtf8(L"Windows Registry Editor Version 5.00\r\n\r\n" + body);
    }
    static std::wstring below(std::size_t levels, const std::wstring& name = L"k") {
        std::wstring key = kBase;
        for (std::size_t i = 0; i < levels; ++i) key += L"\\" + name;
        return key;
    }
    static std::wstring keyLine(const std::wstring& key) { return L"[" + key + L"]\r\n"; }
};

TEST_F(RegImportTest, KeysWithinTheSystemsLimitsAreTakenAndBeyondThemRefused) {
    // kBase is two levels below its root.
    struct Case {
        const char* name;
        std::wstring key;
        const wchar_t* error;  // null: imported
    };
    const Case cases[] = {
        {"name of 255", kBase + L"\\" + std::wstring(255, L'n'), nullptr},
        {"name of 256", kBase + L"\\" + std::wstring(256, L'n'),
         L"line 3: key name of 256 characters in [HKEY_CURRENT_USER\\Software\\Vektoma simulated "
         L"host test\\nnnnn...]; the registry takes at most 255"},
        {"512 levels", below(510), nullptr},
        {"513 levels", below(511),
         L"line 3: key [HKEY_CURRENT_USER\\Software\\Vektoma simulated host test\\k\\k\\k..."
         L"] nested deeper than 512 levels, the most the registry takes"},
        {"doubled backslashes are one", below(510, L"\\\\k"), nullptr},
        {"20000 levels", below(20000), L"nested deeper than 512 levels"},
        {"unknown root", L"HKEY_NOWHERE\\Software",
         L"line 3: key [HKEY_NOWHERE\\Software] is not below HKEY_LOCAL_MACHINE or "
         L"HKEY_CURRENT_USER, the roots the registry has"},
        {"a value at a root", L"HKCU",
         L"line 4: a value at the root key [HKCU]; values belong in the keys below a root"},
    };
    for (const Case& c : cases) {
        const auto row = nextCase(c.name);
        const std::string text = file(keyLine(c.key) + L"\"v\"=\"1\"\r\n");
        std::wstring error;
        const bool imported = vt::sim::importRegFile(text, reg(), &error);
        EXPECT_EQ(imported, c.error == nullptr) << c.name << ": " << toUtf8(error);
        if (c.error != nullptr) {
            EXPECT_NE(error.find(c.error), std::wstring::npos) << c.name << ": " << toUtf8(error);
            EXPECT_FALSE(reg().hasKey(kBase)) << c.name << ": nothing written";
            std::vector<vt::sim::RegEntry> entries;
            EXPECT_FALSE(vt::sim::parseRegFile(text, &entries, nullptr)) << c.name;
        } else {
            const Registry::Stored* v = reg().find(c.key, L"V");
            EXPECT_NE(v, nullptr) << c.name;
        }
    }
}

TEST_F(RegImportTest, ManyValuesUnderADeepKeyAndKeysGivenTwice) {
    // 4,000 values under a key 500 levels deep, its section given twice.
    const std::wstring key = below(498, L"level");
    std::wstring body = keyLine(key);
    for (int i = 0; i < 2000; ++i) body += L"\"a" + std::to_wstring(i) + L"\"=\"x\"\r\n";
    body += keyLine(kBase) + L"\"top\"=\"t\"\r\n" + keyLine(key);
    for (int i = 0; i < 2000; ++i) body += L"\"b" + std::to_wstring(i) + L"\"=\"y\"\r\n";
    std::wstring error;
    std::string bytes = file(body);
    ASSERT_TRUE(vt::sim::importRegFile(&bytes, reg(), &error)) << toUtf8(error);
    EXPECT_TRUE(bytes.empty()) << "the bytes taken over are let go";
    for (const wchar_t* name : {L"a0", L"A1999", L"b0", L"b1999"})
        EXPECT_NE(reg().find(key, name), nullptr) << toUtf8(name);
    EXPECT_NE(reg().find(kBase, L"top"), nullptr);
}

TEST_F(RegImportTest, LineEndsAndRefusedWrites) {
    std::wstring error;
    // Lines that end in a lone CR are named for what they are, from the first
    // line on or after lines that end in CR LF.
    const std::string crOnly =
        "Windows Registry Editor Version 5.00\r\r[" + toUtf8(kBase) + "]\r\"v\"=\"1\"\r";
    EXPECT_FALSE(vt::sim::importRegFile(crOnly, reg(), &error));
    EXPECT_EQ(error, L"line 1: lines end in CR alone; a registry export ends its lines in CR LF");
    EXPECT_FALSE(vt::sim::importRegFile(file(keyLine(kBase) + L"\"v\"=\"1\"\r"), reg(), &error));
    EXPECT_EQ(error, L"line 4: lines end in CR alone; a registry export ends its lines in CR LF");
    // LF alone is taken, as CR LF is.
    const std::string lfOnly =
        "Windows Registry Editor Version 5.00\n\n[" + toUtf8(kBase) + "]\n\"v\"=\"1\"\n";
    EXPECT_TRUE(vt::sim::importRegFile(lfOnly, reg(), &error)) << toUtf8(error);

    // A key the registry would refuse is found before anything is written.
    reg().clear();
    const std::wstring body = keyLine(kBase) + L"\"first\"=\"1\"\r\n" +
                              keyLine(L"HKEY_NOWHERE\\Software") + L"\"second\"=\"2\"\r\n";
    EXPECT_FALSE(vt::sim::importRegFile(file(body), reg(), &error));
    EXPECT_EQ(error.find(L"line 5: key [HKEY_NOWHERE\\Software] is not below"), 0u)
        << toUtf8(error);
    EXPECT_FALSE(reg().hasKey(kBase));
    // Nor do the registry's own calls make or write a root, or a path
    // outside the roots.
    EXPECT_FALSE(reg().setString(L"HKEY_NOWHERE\\Software", L"v", L"1"));
    EXPECT_FALSE(reg().setString(L"HKEY_CURRENT_USER", L"v", L"1"));
    EXPECT_FALSE(reg().createKey(L"HKLM\\"));
    EXPECT_FALSE(reg().createKey(below(511)));
    // The longest value name is taken, one more refused (on Windows by the
    // system's own call).
    EXPECT_TRUE(reg().setString(kBase, std::wstring(16383, L'n'), L"1"));
    EXPECT_FALSE(reg().setString(kBase, std::wstring(16384, L'n'), L"1"));
}

// The bytes of |text| as UTF-16 (|text| in the Basic Multilingual Plane).
std::string utf16(std::wstring_view text, bool bigEndian) {
    std::string out;
    for (const wchar_t c : text) {
        const char high = static_cast<char>((c >> 8) & 0xFF), low = static_cast<char>(c & 0xFF);
        out += bigEndian ? high : low;
        out += bigEndian ? low : high;
    }
    return out;
}

TEST_F(RegImportTest, NamesWithANulAndOtherEncodingsAreRefusedByName) {
    using namespace std::string_literals;
    const std::wstring header = L"Windows Registry Editor Version 5.00\r\n\r\n";
    const std::wstring record = keyLine(kBase) + L"\"v\"=\"1\"\r\n";
    const std::wstring kOther =
        L"; a registry export is UTF-16LE with a byte-order mark (FF FE), or ASCII/UTF-8";
    struct Case {
        const char* name;
        std::string bytes;
        std::wstring error;
    };
    const Case cases[] = {
        {"a NUL in a value name, UTF-16LE",
         "\xFF\xFE"s + utf16(header + keyLine(kBase) + L"\"Path\0x\"=\"1\"\r\n"s, false),
         L"line 4: the value name \"Path\\0x\" has a NUL character; the registry ends names "
         L"there"},
        {"a NUL in a key name, UTF-8", file(keyLine(L"HKCU\\V\0k"s) + L"\"v\"=\"1\"\r\n"),
         L"line 3: key [HKCU\\V\\0k] has a NUL character in a name; the registry ends names "
         L"there"},
        {"UTF-16BE with a byte-order mark", "\xFE\xFF"s + utf16(header + record, true),
         L"line 1: UTF-16 big-endian text (byte-order mark FE FF)" + kOther},
        {"UTF-16BE without one", utf16(header + record, true),
         L"line 1: UTF-16 big-endian text without a byte-order mark" + kOther},
        {"UTF-16LE without one", utf16(header + record, false),
         L"line 1: UTF-16 little-endian text without a byte-order mark" + kOther},
    };
    for (const Case& c : cases) {
        const auto row = nextCase(c.name);
        std::wstring error;
        EXPECT_FALSE(vt::sim::importRegFile(c.bytes, reg(), &error));
        EXPECT_EQ(error, c.error);
        EXPECT_FALSE(reg().hasKey(kBase)) << "nothing written";
    }

    // The registry's own calls refuse such a name, which the system's calls
    // would cut at the NUL and take as another name.
    ASSERT_TRUE(reg().setString(kBase, L"Path", L"1"));
    EXPECT_FALSE(reg().setString(kBase, L"Path\0x"s, L"2"));
    EXPECT_EQ(reg().find(kBase, L"Path\0x"s), nullptr);
    EXPECT_FALSE(reg().setRaw(kBase, L"Path\0x"s, 1, {0, 0}));
    EXPECT_FALSE(reg().createKey(kBase + L"\\Vek\0toma"s));
    const Registry::Stored* kept = reg().find(kBase, L"Path");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->bytes.size(), 2 * sizeof(wchar_t)) << "\"Path\" still holds \"1\"";
}

}  // namespace
