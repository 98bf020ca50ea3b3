#include "simhost/registry.h"

namespace vt::sim {
namespace {

// Root names are ASCII: letters compare without their case, all else as is.
bool sameText(std::wstring_view a, std::wstring_view b) {
    const auto upper = [](wchar_t c) { return c >= L'a' && c <= L'z' ? c - L'a' + L'A' : c; };
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

std::wstring_view rootNamed(std::wstring_view name) {
    if (sameText(name, L"HKEY_LOCAL_MACHINE") || sameText(name, L"HKLM"))
        return L"HKEY_LOCAL_MACHINE";
    if (sameText(name, L"HKEY_CURRENT_USER") || sameText(name, L"HKCU"))
        return L"HKEY_CURRENT_USER";
    return {};
}

}  // namespace

KeyPath splitKeyPath(std::wstring_view keyPath) {
    KeyPath out;
    std::size_t at = 0;
    while (at < keyPath.size()) {
        std::size_t end = keyPath.find(L'\\', at);
        if (end == std::wstring_view::npos) end = keyPath.size();
        if (end > at) {
            const std::wstring_view name = keyPath.substr(at, end - at);
            if (out.root.empty()) {
                out.root = rootNamed(name);
                // An unknown root leaves root empty, which turns into NoRoot after the loop, as
                // does a path without names.
                if (out.root.empty()) break;
            } else {
                out.below.push_back(name);
                // The name is already stored, so after a fault the last entry of below is the one
                // that caused it.
                if (name.size() > kMaxKeyNameLength) {
                    out.fault = KeyPath::Fault::LongName;
                    return out;
                }
                if (name.find(L'\0') != std::wstring_view::npos) {
                    out.fault = KeyPath::Fault::Nul;
                    return out;
                }
                if (out.below.size() > kMaxKeyDepth) {
                    out.fault = KeyPath::Fault::TooDeep;
                    return out;
                }
            }
        }
        at = end + 1;
    }
    if (out.root.empty()) out.fault = KeyPath::Fault::NoRoot;
    return out;
}

}  // namespace vt::sim
