#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "platform/path.h"
#include "platform/winapi/win32.h"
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

bool driveFolder(char letter, const std::string&, std::string*, std::string* error) {
    *error = "--drive " + std::string(1, letter) +
             "=...: on Windows drive letters are the system's (subst, or a drive of the Wine "
             "prefix)";
    return false;
}

}  // namespace vt::tools
