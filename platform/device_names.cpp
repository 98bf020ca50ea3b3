#include "platform/device_names.h"

#include <string>

namespace vt::platform {

bool isDeviceName(std::wstring_view part) {
    std::wstring_view base = part.substr(0, part.find(L'.'));
    while (!base.empty() && base.back() == L' ') base.remove_suffix(1);
    std::wstring name;
    for (const wchar_t c : base) name += c >= L'a' && c <= L'z' ? c - L'a' + L'A' : c;
    if (name == L"CON" || name == L"PRN" || name == L"AUX" || name == L"NUL") return true;
    return name.size() == 4 && (name.starts_with(L"COM") || name.starts_with(L"LPT")) &&
           name[3] >= L'1' && name[3] <= L'9';
}

}  // namespace vt::platform
