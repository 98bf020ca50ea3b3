// The registry of the simulated host on Windows: the system's own registry,
// which the plug-in reads with the real calls. Keys the host creates are
// noted under kJournal, so that clear() can remove them again, also after
// the process that made them has ended.
#include <shlwapi.h>
#include <winternl.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/winapi/win32.h"
#include "simhost/registry.h"

namespace vt::sim {
namespace {

// Below HKEY_CURRENT_USER: one value per key created, named by its path.
constexpr const wchar_t* kJournal = L"Software\\Vektoma simulated host\\Created keys";

struct Root {
    const wchar_t* name;
    HKEY key;
};

const Root kRoots[] = {
    {L"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
    {L"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
};

// A key path as the system's calls take it: a root and the path below it.
// No root when the registry would refuse the path (Windows keeps the limits,
// Wine does not).
struct RootAndPath {
    const Root* root = nullptr;
    std::wstring below;
};

RootAndPath splitPath(std::wstring_view keyPath) {
    const KeyPath path = splitKeyPath(keyPath);
    RootAndPath out;
    if (path.fault != KeyPath::Fault::None) return out;
    for (const Root& root : kRoots)
        if (path.root == root.name) out.root = &root;
    for (std::wstring_view name : path.below) {
        if (!out.below.empty()) out.below += L'\\';
        out.below += name;
    }
    return out;
}

// An open key, closed when it goes.
class Key {
  public:
    Key() = default;
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    ~Key() {
        if (key_ != nullptr) RegCloseKey(key_);
    }
    HKEY* place() { return &key_; }
    HKEY get() const { return key_; }

  private:
    HKEY key_ = nullptr;
};

bool openKey(const RootAndPath& path, REGSAM access, Key* key) {
    return path.root != nullptr && RegOpenKeyExW(path.root->key, path.below.c_str(), 0, access,
                                                 key->place()) == ERROR_SUCCESS;
}

void note(const std::wstring& createdPath) {
    Key journal;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kJournal, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                        journal.place(), nullptr) == ERROR_SUCCESS)
        RegSetValueExW(journal.get(), createdPath.c_str(), 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(L""), sizeof(wchar_t));
}

// Creates the key and opens it. When a key on the way was missing, the
// highest such key is noted: removing it removes all that was created. The
// keys are made one level at a time below their parent, as the system makes
// only a few levels in one call, and each level costs one call.
bool createPath(const RootAndPath& path, REGSAM access, Key* key) {
    if (path.root == nullptr || path.below.empty()) return false;
    // A key that is there already costs one call, however deep it lies.
    if (RegOpenKeyExW(path.root->key, path.below.c_str(), 0, access, key->place()) == ERROR_SUCCESS)
        return true;
    *key->place() = nullptr;
    std::wstring missing;
    Key parent;
    HKEY at = path.root->key;
    std::size_t start = 0;
    bool made = true;
    while (made && start <= path.below.size()) {
        std::size_t end = path.below.find(L'\\', start);
        if (end == std::wstring::npos) end = path.below.size();
        const std::wstring part = path.below.substr(start, end - start);
        Key next;
        DWORD disposition = 0;
        made = RegCreateKeyExW(at, part.c_str(), 0, nullptr, 0, access | KEY_CREATE_SUB_KEY,
                               nullptr, next.place(), &disposition) == ERROR_SUCCESS;
        if (made && disposition == REG_CREATED_NEW_KEY && missing.empty())
            missing = path.below.substr(0, end);
        if (made && end == path.below.size()) {
            std::swap(*key->place(), *next.place());
            break;
        }
        std::swap(*parent.place(), *next.place());  // the old parent closes with |next|
        at = parent.get();
        start = end + 1;
    }
    if (!missing.empty()) note(path.root->name + (L"\\" + missing));
    return made;
}

}  // namespace

Registry& processRegistry() {
    static Registry registry;
    return registry;
}

void Registry::clear() {
    {
        Key journal;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kJournal, 0, KEY_QUERY_VALUE, journal.place()) ==
            ERROR_SUCCESS) {
            wchar_t name[16384];
            for (DWORD index = 0;; ++index) {
                DWORD length = 16384;
                if (RegEnumValueW(journal.get(), index, name, &length, nullptr, nullptr, nullptr,
                                  nullptr) != ERROR_SUCCESS)
                    break;
                removeKey(std::wstring_view(name, length));
            }
        }
    }
    SHDeleteKeyW(HKEY_CURRENT_USER, kJournal);
    baseKeyHandles_ = keyHandles();
}

bool Registry::createKey(std::wstring_view keyPath) {
    Key key;
    return createPath(splitPath(keyPath), KEY_READ, &key);
}

void Registry::removeKey(std::wstring_view keyPath) {
    const RootAndPath path = splitPath(keyPath);
    if (path.root != nullptr && !path.below.empty())
        SHDeleteKeyW(path.root->key, path.below.c_str());
}

namespace {

// Windows stores a string's terminator that follows the data although the
// size leaves it out; a character other than zero after the data keeps the
// value to the bytes given.
bool setValue(HKEY key, std::wstring_view name, std::uint32_t type,
              std::vector<std::uint8_t> bytes) {
    if (!acceptedValueName(name)) return false;  // the system's call would cut it at a NUL
    const std::wstring valueName(name);
    const auto size = static_cast<DWORD>(bytes.size());
    bytes.insert(bytes.end(), {0xFF, 0xFF, 0xFF});
    return RegSetValueExW(key, valueName.c_str(), 0, type, bytes.data(), size) == ERROR_SUCCESS;
}

std::vector<std::uint8_t> stringBytes(std::wstring_view value) {
    std::vector<std::uint8_t> bytes((value.size() + 1) * sizeof(wchar_t), 0);
    if (!value.empty()) std::memcpy(bytes.data(), value.data(), value.size() * sizeof(wchar_t));
    return bytes;
}

// A string value written from its text itself, terminating NUL and all,
// so that a long value is not copied on its way.
bool setStringValue(HKEY key, std::wstring_view name, const std::wstring& value) {
    if (!acceptedValueName(name)) return false;
    const std::wstring valueName(name);
    const auto size = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(key, valueName.c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(value.c_str()), size) == ERROR_SUCCESS;
}

}  // namespace

bool Registry::setString(std::wstring_view keyPath, std::wstring_view name,
                         std::wstring_view value) {
    return setRaw(keyPath, name, REG_SZ, stringBytes(value));
}

std::size_t Registry::setStrings(std::wstring_view keyPath,
                                 const std::vector<NamedString>& values) {
    Key key;
    if (!createPath(splitPath(keyPath), KEY_SET_VALUE, &key)) return 0;
    std::size_t written = 0;
    for (const auto& [name, value] : values) {
        if (!setStringValue(key.get(), name, value)) break;
        ++written;
    }
    return written;
}

bool Registry::setRaw(std::wstring_view keyPath, std::wstring_view name, std::uint32_t type,
                      std::vector<std::uint8_t> bytes) {
    Key key;
    if (!createPath(splitPath(keyPath), KEY_SET_VALUE, &key)) return false;
    return setValue(key.get(), name, type, std::move(bytes));
}

bool Registry::hasKey(std::wstring_view keyPath) const {
    Key key;
    return openKey(splitPath(keyPath), KEY_QUERY_VALUE, &key);
}

const Registry::Stored* Registry::find(std::wstring_view keyPath, std::wstring_view name) const {
    Key key;
    if (!acceptedValueName(name) || !openKey(splitPath(keyPath), KEY_QUERY_VALUE, &key))
        return nullptr;
    const std::wstring valueName(name);
    DWORD type = 0;
    DWORD size = 0;
    LONG status = RegQueryValueExW(key.get(), valueName.c_str(), nullptr, &type, nullptr, &size);
    while (status == ERROR_SUCCESS || status == ERROR_MORE_DATA) {
        found_.bytes.assign(size, 0);
        status = RegQueryValueExW(key.get(), valueName.c_str(), nullptr, &type, found_.bytes.data(),
                                  &size);
        if (status == ERROR_SUCCESS) {
            found_.bytes.resize(size);
            found_.type = type;
            return &found_;
        }
    }
    return nullptr;
}

int Registry::openKeys() const { return keyHandles() - baseKeyHandles_; }

// The registry key handles the process holds, counted in the system's
// handle table.
int Registry::keyHandles() {
    std::vector<std::uint8_t> table(std::size_t{1} << 16);
    ULONG needed = 0;
    NTSTATUS status;
    while ((status = NtQuerySystemInformation(SystemHandleInformation, table.data(),
                                              static_cast<ULONG>(table.size()), &needed)) ==
           static_cast<NTSTATUS>(0xC0000004L /* STATUS_INFO_LENGTH_MISMATCH */))
        table.resize(table.size() * 2);
    if (status != 0) return 0;
    const auto* info = reinterpret_cast<const SYSTEM_HANDLE_INFORMATION*>(table.data());
    const DWORD self = GetCurrentProcessId();
    int keys = 0;
    for (ULONG i = 0; i < info->Count; ++i) {
        if (info->Handle[i].OwnerPid != self) continue;
        alignas(8) std::uint8_t type[1024];
        auto handle = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(info->Handle[i].HandleValue));
        if (NtQueryObject(handle, ObjectTypeInformation, type, sizeof type, nullptr) != 0) continue;
        const UNICODE_STRING& typeName =
            reinterpret_cast<const PUBLIC_OBJECT_TYPE_INFORMATION*>(type)->TypeName;
        if (std::wstring_view(typeName.Buffer, typeName.Length / sizeof(wchar_t)) == L"Key") ++keys;
    }
    return keys;
}

}  // namespace vt::sim
