#include "tests/support/drive.h"

#include <cstdlib>

#include "platform/path.h"

namespace vt::test {

std::wstring driveName([[maybe_unused]] char letter, const std::filesystem::path& folder) {
#if defined(_WIN32)
    std::wstring name = std::filesystem::absolute(folder).wstring();
    while (!name.empty() && (name.back() == L'\\' || name.back() == L'/')) name.pop_back();
    return name;
#else
    setenv(platform::driveVariable(letter).c_str(), folder.c_str(), 1);
    return std::wstring{static_cast<wchar_t>(letter), L':'};
#endif
}

std::wstring lispEscaped(std::wstring_view text) {
    std::wstring out;
    for (wchar_t c : text) {
        out += c;
        if (c == L'\\') out += L'\\';
    }
    return out;
}

}  // namespace vt::test
