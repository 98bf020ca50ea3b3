#include <cstdlib>
#include <vector>

#include "platform/path.h"

namespace vt::platform {

std::string driveVariable(char letter) {
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    return std::string("VEKTOMA_DRIVE_") + letter;
}

namespace {

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// The folder of a drive and the rest of the name below it. The rest is
// taken apart at its separators: a "." part is dropped, and ".." goes up one
// folder but never above the drive's root, as on Windows, so that no name
// on the drive leads out of its folder.
std::string onDrive(std::string root, std::wstring_view rest) {
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    std::vector<std::wstring_view> parts;
    std::size_t at = 0;
    while (at < rest.size()) {
        std::size_t end = at;
        while (end < rest.size() && !isSeparator(rest[end])) ++end;
        const std::wstring_view part = rest.substr(at, end - at);
        if (part == L"..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != L".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    std::string path = root;
    for (const std::wstring_view part : parts) {
        if (path.back() != '/') path += '/';
        path += toUtf8(part);
    }
    if (path.back() != '/' && (parts.empty() || (!rest.empty() && isSeparator(rest.back()))))
        path += '/';
    return path;
}

}  // namespace

std::optional<std::string> nativePath(std::wstring_view name) {
    bool isAlpha = !name.empty() &&
                   ((name[0] >= L'A' && name[0] <= L'Z') || (name[0] >= L'a' && name[0] <= L'z'));
    if (name.size() >= 2 && isAlpha && name[1] == L':') {
        const char* root = std::getenv(driveVariable(static_cast<char>(name[0])).c_str());
        if (root == nullptr || *root == '\0') return std::nullopt;
        return onDrive(root, name.substr(2));
    }
    std::string path;
    for (char c : toUtf8(name)) {
        if (c == '\\') c = '/';
        if (c == '/' && !path.empty() && path.back() == '/') continue;
        path += c;
    }
    return path;
}

}  // namespace vt::platform
