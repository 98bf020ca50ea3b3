/*
 * Loads the plug-in with the Win32 loader, turning UTF-8 names to wide ones on the way in and
 * system messages back to UTF-8 on the way out. loadPlugin fills a local Plugin and hands it over
 * once every lookup succeeded; otherwise it frees the module and leaves *plugin unchanged.
 */
#include <string>

#include "platform/path.h"
#include "tools/plugin.h"

namespace vt::tools {
namespace {

std::string systemMessage(DWORD code) {
    wchar_t text[512] = {};
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, text, 512, nullptr);
    // A failed FormatMessageW returns 0, which leaves the message empty, and the code itself is
    // then shown: "error 126" for 126. System texts end in a full stop and a line break, trimmed
    // here so that the message fits in one line.
    std::wstring message(text, n);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                                message.back() == L' ' || message.back() == L'.'))
        message.pop_back();
    if (message.empty()) message = L"error " + std::to_wstring(code);
    return platform::toUtf8(message);
}

template <class Fn>
bool lookUp(HMODULE module, const char* name, Fn* fn, std::string* error) {
    FARPROC address = GetProcAddress(module, name);
    if (address == nullptr) {
        *error = std::string("entry point not found: ") + name;
        return false;
    }
    *fn = reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(address));
    return true;
}

}  // namespace

bool loadPlugin(const std::string& path, Plugin* plugin, std::string* error) {
    const std::wstring name = platform::fromUtf8(path);
    HMODULE module = LoadLibraryW(name.c_str());
    if (module == nullptr) {
        *error = "cannot load " + path + ": " + systemMessage(GetLastError());
        return false;
    }
    Plugin found;
    found.handle = module;
    if (!lookUp(module, kApiVersionExport, &found.getApiVersion, error) ||
        !lookUp(module, kCreateModuleExport, &found.createModuleObject, error) ||
        !lookUp(module, kEntryPointExport, &found.entryPoint, error)) {
        FreeLibrary(module);
        return false;
    }
    *plugin = found;
    return true;
}

std::string executableFolder() {
    wchar_t path[32768];
    const DWORD n = GetModuleFileNameW(nullptr, path, 32768);
    // A result equal to the buffer size means the path was cut off, so it is refused like a
    // failure.
    if (n == 0 || n >= 32768) return ".\\";
    std::wstring folder(path, n);
    return platform::toUtf8(folder.substr(0, folder.find_last_of(L"\\/") + 1));
}

}  // namespace vt::tools
