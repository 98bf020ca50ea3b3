// The Windows calls of the plug-in, as the simulated process provides them
// on POSIX: the registry over the process's Registry, the file name of a
// loaded library, and the drive letters its file names go through.
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "platform/path.h"
#include "platform/winapi/win32.h"
#include "simhost/internal.h"

namespace {

constexpr LONG kInvalidParameter = 87;
const std::wstring kLocalMachine = L"HKEY_LOCAL_MACHINE";

vt::sim::Registry& registry() { return vt::sim::processRegistry(); }

// The key path behind a handle: the root, or a key opened earlier.
const std::wstring* keyPathOf(HKEY key) {
    if (key == HKEY_LOCAL_MACHINE) return &kLocalMachine;
    return registry().handlePath(reinterpret_cast<std::uintptr_t>(key));
}

std::string executablePath() {
    std::string path(4096, '\0');
    ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (n <= 0) return {};
    path.resize(static_cast<std::size_t>(n));
    return path;
}

// The file of the library that dlopen gave |handle| for; empty when no
// loaded library has that handle. Each loaded object is asked for its
// handle again (without loading anything), so a stray handle is never
// dereferenced.
std::string libraryPath(void* handle) {
    struct Search {
        void* handle;
        std::string path;
    } search{handle, {}};
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) -> int {
            auto* s = static_cast<Search*>(data);
            if (info->dlpi_name == nullptr || info->dlpi_name[0] == '\0') return 0;
            void* h = dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD);
            if (h == nullptr) return 0;
            const bool match = h == s->handle;
            dlclose(h);
            if (!match) return 0;
            s->path = info->dlpi_name;
            return 1;
        },
        &search);
    if (search.path.empty()) {
        void* self = dlopen(nullptr, RTLD_LAZY | RTLD_NOLOAD);
        if (self != nullptr) dlclose(self);
        return self == handle ? executablePath() : std::string();
    }
    char full[PATH_MAX];
    return realpath(search.path.c_str(), full) != nullptr ? std::string(full) : search.path;
}

}  // namespace

extern "C" {

LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM, PHKEY result) {
    if (result == nullptr) return kInvalidParameter;
    *result = nullptr;
    const std::wstring* base = keyPathOf(key);
    if (base == nullptr) return ERROR_INVALID_HANDLE;
    std::wstring path = *base;
    if (subKey != nullptr && *subKey != L'\0') path += std::wstring(L"\\") + subKey;
    const std::uintptr_t handle = registry().openHandle(path);
    if (handle == 0) return ERROR_FILE_NOT_FOUND;
    *result = reinterpret_cast<HKEY>(handle);
    return ERROR_SUCCESS;
}

LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD, LPDWORD type, LPBYTE data,
                      LPDWORD size) {
    const std::wstring* path = keyPathOf(key);
    if (path == nullptr) return ERROR_INVALID_HANDLE;
    if (data != nullptr && size == nullptr) return kInvalidParameter;
    const vt::sim::Registry::Stored* stored =
        registry().find(*path, valueName != nullptr ? valueName : L"");
    if (stored == nullptr) return ERROR_FILE_NOT_FOUND;
    if (type != nullptr) *type = stored->type;
    const auto needed = static_cast<DWORD>(stored->bytes.size());
    if (data == nullptr) {
        if (size != nullptr) *size = needed;
        return ERROR_SUCCESS;
    }
    if (*size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    if (needed > 0) std::memcpy(data, stored->bytes.data(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
    if (key == HKEY_LOCAL_MACHINE) return ERROR_SUCCESS;
    return registry().closeHandle(reinterpret_cast<std::uintptr_t>(key)) ? ERROR_SUCCESS
                                                                         : ERROR_INVALID_HANDLE;
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
    if (fileName == nullptr || size == 0) return 0;
    fileName[0] = L'\0';
    try {
        std::string path = module == nullptr ? executablePath() : libraryPath(module);
        if (path.empty()) return 0;
        const std::wstring wide = vt::platform::fromUtf8(path);
        const std::size_t n = std::min<std::size_t>(wide.size(), size - 1);
        std::wmemcpy(fileName, wide.data(), n);
        fileName[n] = L'\0';
        // Cut short, Windows answers the buffer's size.
        return wide.size() < size ? static_cast<DWORD>(n) : size;
    } catch (...) {
        return 0;
    }
}

// The drives of the simulated process, which the POSIX path layer of every
// module asks for by this name (platform::processDrives).
VT_SIM_API const vt::platform::DriveMap* vt_sim_drives() {
    return &vt::sim::Host::instance().drives();
}

}  // extern "C"
