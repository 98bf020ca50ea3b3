// The registry of the simulated process, behind the POSIX stand-ins of
// RegOpenKeyExW, RegQueryValueExW and RegCloseKey (platform/winapi/win32.h).
// Key paths are written from the root, e.g.
// "HKEY_LOCAL_MACHINE\\Software\\Vektoma\\Bricscad_v10\\Vektoma", and compare
// case-insensitively, as value names do; a run of backslashes counts as one
// and HKLM stands for HKEY_LOCAL_MACHINE, HKCU for HKEY_CURRENT_USER.
// Setting a value creates its key, creating a key creates its parents,
// removing one removes its subkeys. A root itself is never created nor
// written: values live in the keys below it.
//
// Sizes are counted in bytes, sizeof(wchar_t) per character: a string of n
// characters stored with its terminator takes (n + 1) * sizeof(wchar_t).
//
// On Windows the registry is the system's own and the plug-in reads it with
// the real calls; this class then works on that registry (HKEY_LOCAL_MACHINE
// and HKEY_CURRENT_USER, HKCU for short), so that tests and the host command
// set it up the same way on every platform. There:
// - clear() removes every key the simulated host created, in this process
//   or an earlier one (it notes them in the registry itself); keys and
//   values that were there before stay;
// - find() answers with a copy held by the Registry, good until the next
//   find();
// - openKeys() counts the registry key handles the process holds beyond
//   those it held when the Registry was made or last cleared;
// - the stand-in's handles (openHandle, handlePath, closeHandle) do not exist.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "simhost/api.h"

namespace vt::sim {

// The limits the system's registry keeps: a key's own name has at most 255
// characters, keys nest at most 512 levels below a root, and a value's name
// has at most 16,383 characters. A path or name beyond them is refused, as
// is a path that does not start at a root (HKEY_LOCAL_MACHINE or
// HKEY_CURRENT_USER).
inline constexpr std::size_t kMaxKeyNameLength = 255;
inline constexpr std::size_t kMaxKeyDepth = 512;
inline constexpr std::size_t kMaxValueNameLength = 16383;

// A key path taken apart, runs of backslashes taken as one: its root spelled
// out (HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER, written in any case or as
// HKLM or HKCU) and the names below it, which view the path given. |fault|
// tells what the registry would refuse: a path that does not start at a root,
// a name longer than kMaxKeyNameLength (the last of |below| is that name), or
// more than kMaxKeyDepth names below the root, or a NUL character in a
// name (the system's calls end a name there). The path is read no further
// than its fault.
struct VT_SIM_API KeyPath {
    enum class Fault { None, NoRoot, LongName, TooDeep, Nul };
    Fault fault = Fault::None;
    std::wstring_view root;
    std::vector<std::wstring_view> below;
};
VT_SIM_API KeyPath splitKeyPath(std::wstring_view keyPath);

// Whether the registry takes |name| as a value's name: at most
// kMaxValueNameLength characters and no NUL character.
inline bool acceptedValueName(std::wstring_view name) {
    return name.size() <= kMaxValueNameLength && name.find(L'\0') == std::wstring_view::npos;
}

class VT_SIM_API Registry {
  public:
    void clear();
    // These answer false (or fewer values written) when the registry
    // refuses: a path it does not take, a value name with a NUL character
    // or over kMaxValueNameLength characters, or on Windows a write that
    // fails.
    bool createKey(std::wstring_view keyPath);
    void removeKey(std::wstring_view keyPath);
    // A REG_SZ value stored with its terminator.
    bool setString(std::wstring_view keyPath, std::wstring_view name, std::wstring_view value);
    // Several REG_SZ values of one key, in order; the key is found or made
    // once. The number written: all of them, or up to the one refused.
    using NamedString = std::pair<std::wstring, std::wstring>;
    std::size_t setStrings(std::wstring_view keyPath, const std::vector<NamedString>& values);
    // Any type and any bytes, stored as given (for values without terminator).
    bool setRaw(std::wstring_view keyPath, std::wstring_view name, std::uint32_t type,
                std::vector<std::uint8_t> bytes);

    struct Stored {
        std::uint32_t type = 0;
        std::vector<std::uint8_t> bytes;
    };
    bool hasKey(std::wstring_view keyPath) const;
    const Stored* find(std::wstring_view keyPath, std::wstring_view name) const;

#if !defined(_WIN32)
    // Handles of open keys, as RegOpenKeyExW gives them out: a new handle
    // for an existing key (0 when there is none), the key path behind a
    // handle (null for an unknown one), and closing (false when unknown).
    std::uintptr_t openHandle(std::wstring_view keyPath);
    const std::wstring* handlePath(std::uintptr_t handle) const;
    bool closeHandle(std::uintptr_t handle);
#endif
    // Handles opened and not yet closed.
    int openKeys() const;

  private:
#if defined(_WIN32)
    static int keyHandles();
    mutable Stored found_;
    int baseKeyHandles_ = keyHandles();
#else
    // A tree of keys, so that a path costs its own length and no more.
    struct Key {
        std::map<std::wstring, Stored> values;                  // by folded name
        std::map<std::wstring, std::unique_ptr<Key> > subkeys;  // by folded name
    };
    Key* walk(std::wstring_view keyPath, bool create);
    const Key* walk(std::wstring_view keyPath) const;
    Key root_;  // its subkeys are the roots
    std::map<std::uintptr_t, std::wstring> handles_;
    std::uintptr_t nextHandle_ = 0x1000;
#endif
};

// One value line of a registry export file.
struct VT_SIM_API RegEntry {
    std::wstring key;  // as written between the brackets
    std::wstring name;
    std::wstring value;  // string values only
};

// Parses a registry export ("Windows Registry Editor Version 5.00" or
// "REGEDIT4"): UTF-16LE with a byte-order mark, or ASCII/UTF-8. Key lines
// [KEY], string values "Name"="Value" with \\ and \" escapes, comments ';'.
// Lines of other value types are skipped, and so are a key removal [-KEY]
// and the values under it. False, with a message naming the line, when the
// text is not such a file (UTF-16 without a byte-order mark or big-endian,
// which the message names, and a CR anywhere but before a LF included),
// names a key the registry would refuse (beyond its limits, not below one
// of its roots, a NUL character in a name), gives a value at a root key
// itself, or a value name with a NUL character.
VT_SIM_API bool parseRegFile(std::string_view bytes, std::vector<RegEntry>* entries,
                             std::wstring* error);

// Parses a registry export as parseRegFile does and, when it is good, writes
// its string values into |registry| key by key, in time linear in the
// file's size. False, with a message naming the line, when it is not good
// or the registry refuses a key or value (those before it stay written).
VT_SIM_API bool importRegFile(std::string_view bytes, Registry& registry, std::wstring* error);
// The same for bytes that it takes over: |*bytes| is emptied as soon as they
// are text, so that a long file is not held twice.
VT_SIM_API bool importRegFile(std::string* bytes, Registry& registry, std::wstring* error);

}  // namespace vt::sim
