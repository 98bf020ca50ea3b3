#include <cstdlib>
#include <vector>

#include "platform/path.h"

namespace vt::platform {

std::string toUtf8(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t wc : text) {
        auto c = static_cast<std::uint32_t>(wc);
        if (c >= 0xD800 && c <= 0xDFFF) c = '?';
        if (c > 0x10FFFF) c = '?';
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::wstring fromUtf8(std::string_view text) {
    std::wstring out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        auto b = static_cast<unsigned char>(text[i]);
        std::size_t len = b < 0x80         ? 1
                          : (b >> 5) == 6  ? 2
                          : (b >> 4) == 14 ? 3
                          : (b >> 3) == 30 ? 4
                                           : 0;
        std::uint32_t cp = len == 1   ? b
                           : len == 2 ? (b & 0x1F)
                           : len == 3 ? (b & 0x0F)
                                      : (b & 0x07);
        bool ok = len != 0 && i + len <= text.size();
        for (std::size_t k = 1; ok && k < len; ++k) {
            auto cb = static_cast<unsigned char>(text[i + k]);
            ok = (cb & 0xC0) == 0x80;
            cp = (cp << 6) | (cb & 0x3F);
        }
        static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        ok = ok && cp >= kMin[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        if (ok && sizeof(wchar_t) == 2 && cp > 0xFFFF) {
            cp -= 0x10000;
            out += static_cast<wchar_t>(0xD800 + (cp >> 10));
            out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
            i += len;
        } else if (ok) {
            out += static_cast<wchar_t>(cp);
            i += len;
        } else {
            out += static_cast<wchar_t>(b);
            ++i;
        }
    }
    return out;
}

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
