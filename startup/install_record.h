// The installation record in the registry and the two paths formed from it.
//
// The record is the key "Software\Vektoma\Bricscad_v10\Vektoma" under
// HKEY_LOCAL_MACHINE with the string values "Path", "UserName", "Company"
// and "CurrVer", read in that order. Each value is read through one buffer
// of 256 wide characters whose size is stated to the registry as
// 128 * sizeof(wchar_t) bytes (256 bytes on Windows): a value of up to 127
// characters and its terminator fits, a longer one fails the read. The text
// read always ends inside the buffer, also for a value stored without a
// terminator; it ends at its first zero character. The value's registry type
// is not looked at.
#pragma once

#include "platform/odrx/OdString.h"

namespace vt {

struct InstallRecord {
    OdString path;      // "Path": the installation's folder
    OdString userName;  // "UserName"
    OdString company;   // "Company"
    OdString version;   // "CurrVer"
};

// The registry key, below HKEY_LOCAL_MACHINE.
inline constexpr const wchar_t* kInstallKey = L"Software\\Vektoma\\Bricscad_v10\\Vektoma";

// Opens the key for querying, reads the four values and closes the key.
// False when the key cannot be opened or a value is missing or too long;
// |record| is then left as it was.
bool readInstallRecord(InstallRecord* record);

// The installation root: |path| with every trailing backslash removed.
OdString installationRoot(const OdString& path);

// The programs directory: |path| followed directly by "Prgs\", then every
// backslash doubled, so that it can stand inside a Lisp string literal.
OdString programsDirectory(const OdString& path);

}  // namespace vt
