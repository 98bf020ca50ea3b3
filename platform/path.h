// Windows file names on a POSIX file system.
//
// The library and its host speak of files in Windows form (C:\data\01.tmp,
// with backslashes, sometimes doubled). On POSIX a name is mapped thus:
// - backslash and slash are both separators, and a run of separators counts
//   as one;
// - a drive letter X: at the start stands for the folder named by the
//   environment variable VEKTOMA_DRIVE_X (the host command sets it for
//   --drive, and only for --drive); a drive without such a folder cannot be
//   reached; below the drive "." is dropped and ".." goes up one folder, but
//   at the drive's root stays there, as on Windows;
// - any other name (/tmp/x, relative names) is used as it stands;
// - the text is encoded as UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/utf8.h"

namespace vt::platform {

// The POSIX path for a Windows-form name, or nothing when the name names a
// drive that has no folder.
std::optional<std::string> nativePath(std::wstring_view name);

// The environment variable that names the folder of drive |letter|.
std::string driveVariable(char letter);

}  // namespace vt::platform
