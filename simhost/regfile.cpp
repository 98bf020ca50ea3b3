// Registry export files, as regedit writes them.
#include <cstdint>

#include "platform/path.h"
#include "simhost/registry.h"

namespace vt::sim {
namespace {

std::wstring decodeUtf16le(std::string_view bytes) {
    std::wstring out;
    out.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        auto unit = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]) |
                                               (static_cast<unsigned char>(bytes[i + 1]) << 8));
        if (sizeof(wchar_t) == 4 && unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
            auto low = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 2]) |
                                                  (static_cast<unsigned char>(bytes[i + 3]) << 8));
            if (low >= 0xDC00 && low <= 0xDFFF) {
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        out += static_cast<wchar_t>(unit);
    }
    return out;
}

std::wstring decode(std::string_view bytes) {
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE)
        return decodeUtf16le(bytes.substr(2));
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.remove_prefix(3);
    return platform::fromUtf8(bytes);
}

std::wstring_view trim(std::wstring_view s) {
    while (!s.empty() && (s.front() == L' ' || s.front() == L'\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == L' ' || s.back() == L'\t' || s.back() == L'\r'))
        s.remove_suffix(1);
    return s;
}

// A quoted text at the start of |s|, escapes resolved; |s| moves past it.
bool quoted(std::wstring_view& s, std::wstring* out) {
    if (s.empty() || s.front() != L'"') return false;
    out->clear();
    for (std::size_t i = 1; i < s.size(); ++i) {
        if (s[i] == L'"') {
            s.remove_prefix(i + 1);
            return true;
        }
        if (s[i] == L'\\' && i + 1 < s.size()) ++i;
        *out += s[i];
    }
    return false;
}

}  // namespace

bool parseRegFile(std::string_view bytes, std::vector<RegEntry>* entries, std::wstring* error) {
    const std::wstring text = decode(bytes);
    std::vector<RegEntry> found;
    std::wstring key;
    bool header = false;
    bool continued = false;
    int lineNo = 0;
    auto fail = [&](std::wstring_view why) {
        if (error) *error = L"line " + std::to_wstring(lineNo) + L": " + std::wstring(why);
        return false;
    };
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        std::wstring_view line = trim(std::wstring_view(text).substr(start, end - start));
        start = end + 1;
        ++lineNo;
        // Lines that continue a value of another type end in a backslash.
        const bool wasContinued = continued;
        continued = wasContinued && !line.empty() && line.back() == L'\\';
        if (wasContinued || line.empty() || line.front() == L';') continue;
        if (!header) {
            if (line != L"Windows Registry Editor Version 5.00" && line != L"REGEDIT4")
                return fail(L"not a registry export file");
            header = true;
            continue;
        }
        if (line.front() == L'[') {
            if (line.back() != L']') return fail(L"unclosed key name");
            key = line.substr(1, line.size() - 2);
            if (!key.empty() && key.front() == L'-') key.clear();  // a key removal
            continue;
        }
        RegEntry entry;
        std::wstring_view rest = line;
        if (rest.front() == L'@') {
            rest.remove_prefix(1);
        } else if (!quoted(rest, &entry.name)) {
            return fail(L"malformed value line");
        }
        rest = trim(rest);
        if (rest.empty() || rest.front() != L'=') return fail(L"malformed value line");
        rest = trim(rest.substr(1));
        if (rest.empty() || rest.front() != L'"') {
            continued = !rest.empty() && rest.back() == L'\\';
            continue;  // a value of another type
        }
        if (!quoted(rest, &entry.value) || !trim(rest).empty())
            return fail(L"malformed string value");
        if (key.empty()) continue;
        entry.key = key;
        found.push_back(std::move(entry));
    }
    if (!header) return fail(L"not a registry export file");
    if (entries) *entries = std::move(found);
    return true;
}

}  // namespace vt::sim
