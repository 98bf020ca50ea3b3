/*
 * Reduces a file name to its base and compares that with fixed names, folding only a to z, so no
 * locale matters.
 */
#include "platform/device_names.h"

namespace vt::platform {

namespace {

// Whether |text| is |upper| in any case (|upper| in capitals).
bool sameLetters(std::wstring_view text, std::wstring_view upper) {
    if (text.size() != upper.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if ((c >= L'a' && c <= L'z' ? c - L'a' + L'A' : c) != upper[i]) return false;
    }
    return true;
}

}  // namespace

bool isDeviceName(std::wstring_view part) {
    // Without a dot, find gives npos and the whole name stays; "nul .txt" leaves "nul".
    std::wstring_view base = part.substr(0, part.find(L'.'));
    while (!base.empty() && base.back() == L' ') base.remove_suffix(1);
    if (base.size() == 3)
        return sameLetters(base, L"CON") || sameLetters(base, L"PRN") ||
               sameLetters(base, L"AUX") || sameLetters(base, L"NUL");
    const std::wstring_view stem = base.substr(0, 3);
    // The length test goes first, so that base[3] exists; COM10 fails it, COM0 the digit range.
    return base.size() == 4 && (sameLetters(stem, L"COM") || sameLetters(stem, L"LPT")) &&
           base[3] >= L'1' && base[3] <= L'9';
}

}  // namespace vt::platform
