#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "platform/device_names.h"
#include "platform/path.h"
#include "platform/winapi/win32.h"
#include "simhost/simhost.h"
#include "tools/system.h"

// After <windows.h>, which it builds on.
#include <shellapi.h>

namespace vt::tools {

std::vector<std::string> commandArguments(int, char**) {
    std::vector<std::string> args;
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return args;
    for (int i = 1; i < count; ++i) args.push_back(platform::toUtf8(wide[i]));
    LocalFree(wide);
    return args;
}

// The C runtime gives a stream the process was started without no
// descriptor, and nothing the process opens takes its place.
void keepStandardStreamsOpen() {}

void useBinaryStreams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

bool inputIsTerminal() { return _isatty(_fileno(stdin)) != 0; }

FileKind fileKind(const std::string& name) {
    const std::wstring wide = platform::fromUtf8(name);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return FileKind::Missing;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return FileKind::Folder;
    // A device (NUL, CON, COM1) has attributes too: only a file on a disk
    // is regular. A name Windows gives a device is not opened to learn it.
    const std::size_t separator = wide.find_last_of(L"\\/");
    if (platform::isDeviceName(separator == std::wstring::npos ? wide : wide.substr(separator + 1)))
        return FileKind::Other;
    HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return FileKind::Other;
    const bool disk = GetFileType(file) == FILE_TYPE_DISK;
    CloseHandle(file);
    return disk ? FileKind::Regular : FileKind::Other;
}

namespace {

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI onConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    sim::Host::cancel();
    return TRUE;
}

}  // namespace

void cancelOnInterrupt() { SetConsoleCtrlHandler(onConsoleEvent, TRUE); }

void interruptReads(bool) {}  // a console read that Ctrl-C breaks off ends at once

bool driveFolder(char letter, const std::string&, std::string*, std::string* error) {
    *error = "--drive " + std::string(1, letter) +
             "=...: on Windows drive letters are the system's (subst, or a drive of the Wine "
             "prefix)";
    return false;
}

}  // namespace vt::tools
