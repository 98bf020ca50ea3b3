#include <dlfcn.h>

#include <vector>

#include "platform/device_names.h"
#include "platform/path.h"

namespace vt::platform {
namespace {

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

wchar_t upper(wchar_t c) { return c >= L'a' && c <= L'z' ? c - L'a' + L'A' : c; }

bool hasForbiddenCharacter(std::wstring_view part) {
    for (const wchar_t c : part)
        if (c < 32 || std::wstring_view(L"<>:\"|?*").find(c) != std::wstring_view::npos)
            return true;
    return false;
}

// The path below the folder |root| of a drive for the rest of a name, taken
// apart at its separators as Windows does: "." is dropped, ".." goes up one
// folder but never above the drive's root, a folder's name loses one final
// dot, the last name every final dot and space. Nothing for a name that
// Windows refuses or gives a device.
std::optional<std::string> onDrive(std::string root, std::wstring_view rest) {
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    const bool endsInSeparator = !rest.empty() && isSeparator(rest.back());
    std::vector<std::wstring_view> parts;
    std::size_t at = 0;
    while (at < rest.size()) {
        std::size_t end = at;
        while (end < rest.size() && !isSeparator(rest[end])) ++end;
        std::wstring_view part = rest.substr(at, end - at);
        const bool last = end == rest.size();
        at = end + 1;
        if (part.empty() || part == L".") continue;
        if (part == L"..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        if (last) {
            while (!part.empty() && (part.back() == L'.' || part.back() == L' '))
                part.remove_suffix(1);
        } else if (part.back() == L'.') {
            part.remove_suffix(1);
        }
        if (part.empty()) continue;
        if (isDeviceName(part) || hasForbiddenCharacter(part)) return std::nullopt;
        parts.push_back(part);
    }
    std::string path = root;
    for (const std::wstring_view part : parts) {
        if (path.back() != '/') path += '/';
        path += toUtf8(part);
    }
    if (path.back() != '/' && (parts.empty() || endsInSeparator)) path += '/';
    return path;
}

bool startsWithDrive(std::wstring_view name) {
    return name.size() >= 2 && name[1] == L':' && upper(name[0]) >= L'A' && upper(name[0]) <= L'Z';
}

}  // namespace

std::optional<std::string> nativePath(std::wstring_view name, const DriveMap& drives) {
    if (drives.empty()) {
        if (startsWithDrive(name)) return std::nullopt;  // no drive has a folder
        std::string path;
        for (char c : toUtf8(name)) {
            if (c == '\\') c = '/';
            if (c == '/' && !path.empty() && path.back() == '/') continue;
            path += c;
        }
        return path;
    }
    if (name.size() >= 2 && isSeparator(name[0]) && isSeparator(name[1])) return std::nullopt;
    const bool hasDrive = startsWithDrive(name);
    const std::string* root = drives.folder(hasDrive ? name[0] : drives.current());
    if (root == nullptr) return std::nullopt;
    return onDrive(*root, hasDrive ? name.substr(2) : name);
}

const DriveMap& processDrives() {
    // The simulated host exports its drives to every module of the process
    // (simhost/win32_posix.cpp); a process without one has none.
    using Drives = const DriveMap* (*)();
    static const auto drives = reinterpret_cast<Drives>(dlsym(RTLD_DEFAULT, "vt_sim_drives"));
    static const DriveMap none;
    const DriveMap* given = drives != nullptr ? drives() : nullptr;
    return given != nullptr ? *given : none;
}

}  // namespace vt::platform
