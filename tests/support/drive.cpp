/*
 * Names a test folder by its absolute path on Windows, and elsewhere by a drive letter mapped in
 * the simulated host; a second function doubles the backslashes in a text.
 */
#include "tests/support/drive.h"

#include "platform/path.h"
#include "simhost/simhost.h"

namespace vt::test {

std::wstring driveName([[maybe_unused]] char letter, const std::filesystem::path& folder) {
#if defined(_WIN32)
    std::wstring name = std::filesystem::absolute(folder).wstring();
    while (!name.empty() && (name.back() == L'\\' || name.back() == L'/')) name.pop_back();
    return name;
#else
    // The map is taken, extended and set back, so letters mapped earlier stay.
    platform::DriveMap drives = sim::Host::instance().drives();
    drives.map(letter, std::filesystem::absolute(folder).string());
    sim::Host::instance().setDrives(std::move(drives));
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
