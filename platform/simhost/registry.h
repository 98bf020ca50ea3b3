// The registry of the simulated process, behind the POSIX stand-ins of
// RegOpenKeyExW, RegQueryValueExW and RegCloseKey (platform/win32/win32.h).
// Key paths are written from the root, e.g.
// "HKEY_LOCAL_MACHINE\\Software\\Vektoma\\Bricscad_v10\\Vektoma", and compare
// case-insensitively, as value names do.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vt::sim {

class Registry {
public:
    void clear();
    void createKey(std::wstring_view keyPath);
    void removeKey(std::wstring_view keyPath);
    // A REG_SZ value stored with its terminator.
    void setString(std::wstring_view keyPath, std::wstring_view name, std::wstring_view value);
    // Any type and any bytes, stored as given (for values without terminator).
    void setRaw(std::wstring_view keyPath, std::wstring_view name, std::uint32_t type,
                std::vector<std::uint8_t> bytes);

    struct Stored {
        std::uint32_t type = 0;
        std::vector<std::uint8_t> bytes;
    };
    bool hasKey(std::wstring_view keyPath) const;
    const Stored* find(std::wstring_view keyPath, std::wstring_view name) const;
};

// One value line of a registry export file.
struct RegEntry {
    std::wstring key;    // as written between the brackets
    std::wstring name;
    std::wstring value;  // string values only
};

// Parses a registry export ("Windows Registry Editor Version 5.00" or
// "REGEDIT4"): UTF-16LE with a byte-order mark, or ASCII/UTF-8. Key lines
// [KEY], string values "Name"="Value" with \\ and \" escapes, comments ';'.
// Lines of other value types are skipped. False, with a message, when the
// text is not such a file.
bool parseRegFile(std::string_view bytes, std::vector<RegEntry>* entries, std::wstring* error);

}  // namespace vt::sim
