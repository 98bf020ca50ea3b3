// The registry calls with their size contract, registry export files, and
// module file names. On POSIX these are the simulated process's stand-ins;
// on Windows the same tests run against the system's own calls, which the
// stand-ins follow.
#include "simhost/registry.h"

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <dlfcn.h>
#endif

#include <cstring>
#include <string>
#include <vector>

#include "platform/utf8.h"
#include "platform/winapi/win32.h"
#include "simhost/simhost.h"
#include "tests/support/host_test.h"

namespace {

using vt::sim::Registry;

// kKey and kSubKey name the same key: the Registry's own calls take the root as part of the path,
// while RegOpenKeyExW gets it as a separate handle. Change one and the other must follow, or the
// tests write one key and open another.
constexpr const wchar_t* kKey = L"HKEY_LOCAL_MACHINE\\Software\\Vektoma\\Bricscad_v10\\Vektoma";
constexpr const wchar_t* kSubKey = L"Software\\Vektoma\\Bricscad_v10\\Vektoma";
// The registry calls count bytes, not characters, and wchar_t is two bytes on Windows but usually
// four on POSIX. Sizes are therefore written as a number of characters times kChar.
constexpr DWORD kChar = sizeof(wchar_t);

class RegistryTest : public vt::test::HostTest {
  protected:
    static Registry& reg() { return vt::sim::Host::instance().registry(); }

    // A failed open is reported but does not stop the test, so the calls that follow may run with
    // a null key. The caller closes the handle.
    static HKEY open(const wchar_t* subKey = kSubKey) {
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, subKey, 0, KEY_QUERY_VALUE, &key),
                  ERROR_SUCCESS);
        return key;
    }
};

TEST_F(RegistryTest, SizeIsStatedInBytesWithTheTerminator) {
    // With the terminator, fits takes 128 characters and tooLong 129, one on each side of the 128
    // that the buffer is stated to hold.
    const std::wstring fits(127, L'x'), tooLong(128, L'y');
    reg().setString(kKey, L"Path", fits);
    reg().setString(kKey, L"UserName", tooLong);
    // The key and the value names are asked for in another case than they were written in, as
    // registry lookups ignore case.
    HKEY key = open(L"software\\VEKTOMA\\bricscad_v10\\vektoma");

    // 127 characters and the terminator fill a buffer stated as 128 characters.
    wchar_t buffer[256];
    // The size goes in as the room available and comes back as the size of the value. The array
    // itself holds 256 characters, so an overrun of the stated 128 would land in memory the test
    // owns.
    DWORD size = 128 * kChar;
    DWORD type = 0;
    ASSERT_EQ(
        RegQueryValueExW(key, L"path", nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size),
        ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 128 * kChar);
    EXPECT_EQ(std::wstring(buffer), fits);

    // One character more does not fit: nothing written, the size needed told.
    std::wmemset(buffer, L'#', 256);
    // The earlier call wrote its answer into size, so the room has to be stated again before each
    // query that passes a buffer.
    size = 128 * kChar;
    EXPECT_EQ(RegQueryValueExW(key, L"UserName", nullptr, nullptr, reinterpret_cast<LPBYTE>(buffer),
                               &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, 129 * kChar);
    EXPECT_EQ(buffer[0], L'#');

    // No buffer: only the size is asked for.
    size = 0;
    // Without a data pointer a size of 0 is no shortage: the call succeeds and answers 129
    // characters, where the same value with too small a buffer gave ERROR_MORE_DATA.
    EXPECT_EQ(RegQueryValueExW(key, L"UserName", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 129 * kChar);

    EXPECT_EQ(RegQueryValueExW(key, L"Company", nullptr, nullptr, nullptr, &size),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE) << "closed twice";
    EXPECT_EQ(RegQueryValueExW(key, L"Path", nullptr, nullptr, nullptr, &size),
              ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, RawValuesAreStoredAsGivenAndTheirTypeReported) {
    // setRaw adds no terminator, so the value stays at exactly three characters, and that is the
    // size the query must report.
    std::vector<std::uint8_t> bytes(3 * kChar);
    const wchar_t text[3] = {L'a', L'b', L'c'};  // no terminator
    std::memcpy(bytes.data(), text, bytes.size());
    reg().setRaw(kKey, L"CurrVer", REG_EXPAND_SZ, bytes);
    HKEY key = open();
    wchar_t buffer[8];
    // The fill shows whether the call writes past the three characters it was given; buffer[3] is
    // the first place where that would be seen.
    std::wmemset(buffer, L'#', 8);
    DWORD size = sizeof buffer;
    DWORD type = 0;
    ASSERT_EQ(
        RegQueryValueExW(key, L"CurrVer", nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size),
        ERROR_SUCCESS);
    EXPECT_EQ(type, REG_EXPAND_SZ);
    EXPECT_EQ(size, 3 * kChar);
    // The length is given because the stored text has no terminator, and reading up to one could
    // run on into the fill.
    EXPECT_EQ(std::wstring(buffer, 3), L"abc");
    // Windows (Wine at least) ends a string in the room after it; the size
    // never counts that terminator.
    EXPECT_TRUE(buffer[3] == L'#' || buffer[3] == L'\0') << "nothing else written";
    RegCloseKey(key);
}

TEST_F(RegistryTest, MissingKeysAndRemovedKeys) {
    // The handle starts out non-null so that the null check below proves the failed open cleared
    // it. This open also needs the key not to exist yet, which is why it comes before setString.
    HKEY key = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(1));
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSubKey, 0, KEY_QUERY_VALUE, &key),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
    reg().setString(kKey, L"Path", L"C:\\Apps\\");
    // Writing a value makes the keys above it as well, and HKLM is taken as the short form of the
    // root that kKey spells out.
    EXPECT_TRUE(reg().hasKey(L"HKLM\\Software\\Vektoma"));
    // Only the parent is named here; the keys below it must go with it, which the checks of kKey
    // and kSubKey then show.
    reg().removeKey(L"HKEY_LOCAL_MACHINE\\Software\\Vektoma");
    EXPECT_FALSE(reg().hasKey(kKey));
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSubKey, 0, KEY_QUERY_VALUE, &key),
              ERROR_FILE_NOT_FOUND);
    // Registry data belongs to the process, not to the host's Lisp session.
    reg().setString(kKey, L"Path", L"C:\\Apps\\");
    vt::sim::Host::instance().reset();
    EXPECT_NE(reg().find(kKey, L"PATH"), nullptr);
}

// Puts the byte-order mark first and then the low byte before the high one, so U+0159 becomes 59
// 01. Each character gives exactly two bytes, which holds only for text in the Basic Multilingual
// Plane.
std::string utf16le(std::wstring_view text) {
    std::string out = "\xFF\xFE";
    for (wchar_t c : text) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>((c >> 8) & 0xFF);
    }
    return out;
}

TEST_F(RegistryTest, ParsesRegistryExportsInBothEncodings) {
    // Of all these lines only Path, UserName and the default value become entries. The comment,
    // the dword and the hex value with its continued line are passed over without an error, a root
    // key with no values below it is accepted, and the value in the section marked for deletion is
    // dropped.
    const std::wstring body =
        L"\r\n[HKEY_LOCAL_MACHINE]\r\n"
        L"[HKEY_LOCAL_MACHINE\\Software\\Vektoma\\Bricscad_v10\\Vektoma]\r\n"
        L"\"Path\"=\"C:\\\\Apps\\\\Vektoma\\\\\"\r\n"
        L"; a comment\r\n"
        L"\"UserName\"=\"Ji\u0159\u00ed \\\"Novák\\\"\"\r\n"
        L"\"Flags\"=dword:00000001\r\n"
        L"\"Blob\"=hex:01,02,\\\r\n  03,04\r\n"
        L"@=\"default\"\r\n"
        L"[-HKEY_LOCAL_MACHINE\\Software\\Old]\r\n"
        L"\"Gone\"=\"x\"\r\n";
    std::vector<vt::sim::RegEntry> unicode, ascii;
    std::wstring error;
    ASSERT_TRUE(vt::sim::parseRegFile(utf16le(L"Windows Registry Editor Version 5.00\r\n" + body),
                                      &unicode, &error))
        << vt::platform::toUtf8(error);
    ASSERT_EQ(unicode.size(), 3u);
    EXPECT_EQ(unicode[0].key, L"HKEY_LOCAL_MACHINE\\Software\\Vektoma\\Bricscad_v10\\Vektoma");
    EXPECT_EQ(unicode[0].name, L"Path");
    // The file holds each backslash doubled and the parser halves them; the literal above doubles
    // them once more for C++.
    EXPECT_EQ(unicode[0].value, L"C:\\Apps\\Vektoma\\");
    EXPECT_EQ(unicode[1].value, L"Ji\u0159\u00ed \"Novák\"");
    // The @ line stands for the key's default value, which is an entry with an empty name.
    EXPECT_EQ(unicode[2].name, L"");
    EXPECT_EQ(unicode[2].value, L"default");

    const std::string plain =
        "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Vektoma\\Bricscad_v10\\Vektoma]\n"
        "\"CurrVer\"=\"10.2\"\n";
    ASSERT_TRUE(vt::sim::parseRegFile(plain, &ascii, &error));
    ASSERT_EQ(ascii.size(), 1u);
    EXPECT_EQ(ascii[0].name, L"CurrVer");
    EXPECT_EQ(ascii[0].value, L"10.2");
}

TEST_F(RegistryTest, RejectsWhatIsNotARegistryExport) {
    struct Case {
        const char* text;
        const wchar_t* error;
    };
    const Case cases[] = {
        {"", L"line 1: not a registry export file"},
        {"[HKEY_LOCAL_MACHINE\\X]\n\"a\"=\"b\"\n", L"line 1: not a registry export file"},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\X\n", L"line 2: unclosed key name"},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\X]\n\"a\"=\"open\n", L"line 3: malformed string value"},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\X]\nname=\"v\"\n", L"line 3: malformed value line"},
        {"REGEDIT4\n[HKEY_BOGUS\\X]\n",
         L"line 2: key [HKEY_BOGUS\\X] is not below HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER, the "
         L"roots the registry has"},
        {"REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\X]\r\"a\"=\"b\"\r",
         L"line 2: lines end in CR alone; a registry export ends its lines in CR LF"},
        {"REGEDIT4\n[HKEY_CURRENT_USER]\n\"a\"=dword:00000001\n",
         L"line 3: a value at the root key [HKEY_CURRENT_USER]; values belong in the keys below a "
         L"root"},
    };
    for (const Case& c : cases) {
        const auto row = nextCase(c.text);
        std::vector<vt::sim::RegEntry> entries;
        std::wstring error;
        EXPECT_FALSE(vt::sim::parseRegFile(c.text, &entries, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(ModuleFileNameTest, NamesTheLibraryOfAHandleOrTheExecutable) {
#if defined(_WIN32)
    const std::wstring program = L"\\vt_simhost_tests.exe", library = L"\\vt_simhost.dll";
    const HMODULE host = GetModuleHandleW(L"vt_simhost.dll");
    const auto isFullName = [](const std::wstring& p) { return p.size() > 3 && p[1] == L':'; };
#else
    const std::wstring program = L"/vt_simhost_tests", library = L"/libvt_simhost.so";
    // RTLD_NOLOAD gives a handle only if the library is already in the process, but it still adds
    // a reference, which the dlclose gives back.
    void* handle = dlopen("libvt_simhost.so", RTLD_LAZY | RTLD_NOLOAD);
    if (handle != nullptr) dlclose(handle);  // still loaded: the test links it
    const auto host = reinterpret_cast<HMODULE>(handle);
    const auto isFullName = [](const std::wstring& p) { return !p.empty() && p[0] == L'/'; };
#endif
    wchar_t name[512];
    // A null module asks for the running executable. The count answered leaves out the terminator,
    // hence the comparison with the length of the string.
    DWORD n = GetModuleFileNameW(nullptr, name, 512);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(std::wstring(name).size(), n);
    EXPECT_NE(std::wstring(name).find(program), std::wstring::npos);

    // Too small: the name is cut to the buffer and the buffer's size is
    // answered; whether a terminator ends it depends on the Windows version.
    wchar_t small[5];
    EXPECT_EQ(GetModuleFileNameW(nullptr, small, 5), 5u);
    // Only four characters are compared, since the fifth may be either a character of the name or
    // a terminator.
    EXPECT_EQ(std::wstring(small, 4), std::wstring(name).substr(0, 4));

    ASSERT_NE(host, nullptr);
    n = GetModuleFileNameW(host, name, 512);
    const std::wstring path(name, n);
    // This has to stop the test, because the subtraction below would wrap around for a path
    // shorter than the library's name.
    ASSERT_GT(path.size(), library.size());
    EXPECT_EQ(path.substr(path.size() - library.size()), library);
    EXPECT_TRUE(isFullName(path)) << vt::platform::toUtf8(path);

    auto* stray = reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(0x1234));
    EXPECT_EQ(GetModuleFileNameW(stray, name, 512), 0u);
}

}  // namespace
