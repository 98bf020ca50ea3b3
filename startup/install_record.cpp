/*
 * Reads four string values from one registry key and offers two string functions that reshape an
 * installation path. A small owner class closes the key on every way out, and the values pass one
 * after another through a shared buffer into a local record. That record is copied to the caller
 * only after the last read succeeds. The path functions do not touch the registry.
 */
#include "startup/install_record.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "platform/winapi/win32.h"

namespace vt {
namespace {

constexpr std::size_t kBufferChars = 256;
// 256 bytes where wchar_t has 2 bytes: 127 characters and the terminator.
constexpr DWORD kStatedBytes = 128 * sizeof(wchar_t);
// Leaves room for the zero that readValue writes at index 128 at the latest.
static_assert(kStatedBytes / sizeof(wchar_t) < kBufferChars);

// Not copyable, because two owners would close the same handle twice.
class OpenKey {
  public:
    OpenKey() = default;
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;
    ~OpenKey() {
        if (key_ != nullptr) RegCloseKey(key_);
    }
    bool open(HKEY root, const wchar_t* subKey) {
        if (RegOpenKeyExW(root, subKey, 0, KEY_QUERY_VALUE, &key_) == ERROR_SUCCESS) return true;
        key_ = nullptr;  // what a failed open leaves there is no key of ours
        return false;
    }
    HKEY get() const { return key_; }

  private:
    HKEY key_ = nullptr;
};

bool readValue(HKEY key, const wchar_t* name, wchar_t (&buffer)[kBufferChars], OdString* out) {
    DWORD size = kStatedBytes;
    if (RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<LPBYTE>(buffer), &size) !=
        ERROR_SUCCESS)
        return false;
    // The size comes back in bytes. On Windows "ab" with its terminator is 6 bytes, so written is
    // 3.
    const std::size_t written = std::min<std::size_t>(size, kStatedBytes) / sizeof(wchar_t);
    // The buffer still holds the previous value; without this zero, a shorter unterminated value
    // would run on into it.
    buffer[written] = L'\0';
    *out = OdString(buffer);
    return true;
}

}  // namespace

bool readInstallRecord(InstallRecord* record) {
    OpenKey key;
    if (!key.open(HKEY_LOCAL_MACHINE, kInstallKey)) return false;
    wchar_t buffer[kBufferChars] = {};
    InstallRecord read;
    if (!readValue(key.get(), L"Path", buffer, &read.path) ||
        !readValue(key.get(), L"UserName", buffer, &read.userName) ||
        !readValue(key.get(), L"Company", buffer, &read.company) ||
        !readValue(key.get(), L"CurrVer", buffer, &read.version))
        return false;
    *record = read;
    return true;
}

OdString installationRoot(const OdString& path) {
    // Only the view shrinks; a path made of backslashes alone ends up empty.
    std::wstring_view text = path.view();
    while (!text.empty() && text.back() == L'\\') text.remove_suffix(1);
    return OdString(text);
}

OdString programsDirectory(const OdString& path) {
    const std::wstring joined = std::wstring(path.view()) + L"Prgs\\";
    std::wstring doubled;
    doubled.reserve(joined.size() * 2);
    for (wchar_t c : joined) {
        doubled += c;
        if (c == L'\\') doubled += L'\\';
    }
    return OdString(std::wstring_view(doubled));
}

}  // namespace vt
