#include <cstdlib>

#include "platform/path.h"

namespace vt::platform {

std::string driveVariable(char letter) {
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    return std::string("VEKTOMA_DRIVE_") + letter;
}

std::optional<std::string> nativePath(std::wstring_view name) {
    std::string path;
    std::wstring_view rest = name;
    bool isAlpha = !name.empty() &&
                   ((name[0] >= L'A' && name[0] <= L'Z') || (name[0] >= L'a' && name[0] <= L'z'));
    if (name.size() >= 2 && isAlpha && name[1] == L':') {
        const char* root = std::getenv(driveVariable(static_cast<char>(name[0])).c_str());
        if (root == nullptr || *root == '\0') return std::nullopt;
        path = root;
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        path += '/';
        rest = name.substr(2);
    }
    std::string tail = toUtf8(rest);
    for (char c : tail) {
        if (c == '\\') c = '/';
        if (c == '/' && !path.empty() && path.back() == '/') continue;
        path += c;
    }
    return path;
}

}  // namespace vt::platform
