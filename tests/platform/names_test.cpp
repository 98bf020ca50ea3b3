// Windows names under mapped drives: every form resolves inside the
// drive's folder or names no file, as on Windows. The same table runs on
// both builds: on Linux the folder is drive X:, under the simulated host's
// drive map; on Windows it is the folder itself on the system's drive, and
// the rows name it by its full name.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/fs.h"
#include "platform/path.h"
#include "tests/support/temp_dir.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include "simhost/simhost.h"
#endif

namespace {

namespace fs = std::filesystem;

// The text of the file |name| names, or "-" when it names none.
std::string contentOf(const std::wstring& name) {
    std::unique_ptr<vt::platform::ReadableFile> file =
        vt::platform::fileSystem().openForReading(name);
    std::string text;
    if (!file || !vt::platform::readAll(*file, text)) return "-";
    return text;
}

std::wstring replaced(std::wstring text, std::wstring_view token, const std::wstring& by) {
    for (std::size_t at = text.find(token); at != std::wstring::npos;
         at = text.find(token, at + by.size()))
        text.replace(at, token.size(), by);
    return text;
}

TEST(NamesTest, EveryFormResolvesOnAMappedDriveOrNamesNoFile) {
    const vt::test::TempDir dir;
    fs::create_directories(dir.path() / "sub");
    dir.write("x.lsp", "x");
    dir.write("sub/y.lsp", "y");
    for (const char* plain : {"COM10", "NULL.lsp", "CONSOLE"}) dir.write(plain, plain);
#if !defined(_WIN32)
    // Files that a name reaches on Linux only when it is taken literally.
    for (const char* decoy : {"x.lsp.", "x.lsp ", "NUL", "nul.txt", "NUL .txt", "CON", "COM1",
                              "com9.x.y", "LPT1", "PRN.lsp", "sub/NUL.", "x?.lsp"})
        dir.write(decoy, "decoy");
    fs::create_directories(dir.path() / "sub.");
    fs::create_directories(dir.path() / "AUX");
    dir.write("sub./y.lsp", "decoy");
    dir.write("AUX/x.lsp", "decoy");
#endif

    // {d} names the folder as a drive, {c} its drive for a name relative to
    // the drive's current folder, {r} the folder rooted without a drive,
    // {o} a drive without a folder, {u} the folder's path as a UNC name
    // would give it.
    const fs::path full = fs::absolute(dir.path());
#if defined(_WIN32)
    const std::wstring folder = full.wstring();
    const std::wstring d = folder, c = folder.substr(0, 2), r = folder.substr(2),
                       u = folder.substr(3);
    std::wstring o = L"?:";
    const DWORD present = GetLogicalDrives();
    for (wchar_t letter = L'Y'; letter > L'C' && o[0] == L'?'; --letter)
        if ((present & (1u << (letter - L'A'))) == 0) o[0] = letter;
    const fs::path before = fs::current_path();
    fs::current_path(full);  // the current folder of drive C:, and the current drive
#else
    vt::platform::DriveMap drives;
    drives.map('X', full.string());
    vt::sim::Host::instance().setDrives(drives);
    std::wstring u = full.wstring().substr(1);
    for (wchar_t& ch : u) ch = ch == L'/' ? L'\\' : ch;
    const std::wstring d = L"X:", c = L"X:", r = L"", o = L"Q:";
#endif

    struct Case {
        const wchar_t* name;
        const char* content;  // "-": names no file
    };
    const Case cases[] = {
        {L"{d}\\x.lsp", "x"},
        {L"{d}\\\\sub\\\\\\y.lsp", "y"},
        {L"{d}\\sub\\.\\y.lsp", "y"},
        {L"{d}\\sub\\..\\x.lsp", "x"},
        {L"{d}\\x.lsp.", "x"},
        {L"{d}\\x.lsp ", "x"},
        {L"{d}\\x.lsp. . .", "x"},
        {L"{d}\\sub.\\y.lsp", "y"},
        {L"{d}\\sub", "-"},
        {L"{d}\\sub\\", "-"},
        {L"{d}\\missing.lsp", "-"},
        {L"{c}x.lsp", "x"},
        {L"x.lsp", "x"},
        {L"sub\\y.lsp", "y"},
        {L"{r}\\x.lsp", "x"},
        {L"{r}/sub/y.lsp", "y"},
        {L"{o}\\x.lsp", "-"},
        {L"\\\\server\\share\\x.lsp", "-"},
        {L"//server/share/x.lsp", "-"},
        {L"\\\\{u}\\x.lsp", "-"},
        {L"\\\\.\\{u}\\x.lsp", "-"},
        {L"\\\\?\\{u}\\x.lsp", "-"},
        {L"\\\\?\\UNC\\server\\share\\x.lsp", "-"},
        {L"{d}\\NUL", "-"},
        {L"{d}\\nul.txt", "-"},
        {L"{d}\\NUL .txt", "-"},
        {L"{d}\\CON", "-"},
        {L"{d}\\COM1", "-"},
        {L"{d}\\com9.x.y", "-"},
        {L"{d}\\LPT1", "-"},
        {L"{d}\\PRN.lsp", "-"},
        {L"{d}\\sub\\NUL.", "-"},
        {L"{d}\\AUX\\x.lsp", "-"},
        {L"{d}\\x?.lsp", "-"},
        {L"{d}\\COM10", "COM10"},
        {L"{d}\\NULL.lsp", "NULL.lsp"},
        {L"{d}\\CONSOLE", "CONSOLE"},
    };
    for (const Case& row : cases) {
        std::wstring name = row.name;
        for (const auto& [token, by] :
             {std::pair{L"{d}", d}, std::pair{L"{c}", c}, std::pair{L"{r}", r},
              std::pair{L"{o}", o}, std::pair{L"{u}", u}})
            name = replaced(name, token, by);
        SCOPED_TRACE(vt::platform::toUtf8(name));
        EXPECT_EQ(contentOf(name), row.content);
    }
#if defined(_WIN32)
    fs::current_path(before);
#else
    vt::sim::Host::instance().setDrives({});
#endif
}

}  // namespace
