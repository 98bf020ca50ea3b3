// Reaching a test's folder under a drive letter, as the library names its
// files (X:\Prgs\Vt_main.des).
#pragma once

#include <filesystem>
#include <string>

namespace vt::test {

// The name under which the plug-in and the simulated host reach |folder| as
// drive |letter|: names below it are this name, a backslash and the rest.
// On POSIX the letter is mapped to the folder in the simulated host, as
// vektoma's --drive does, until the host is reset (each case of a
// HostTest starts from a fresh host), and the name is "X:". With a drive
// mapped, every name must lie on a mapped drive (platform/path.h). On
// Windows drive letters are the system's: the name is the folder's own
// full name (C:\Users\...\Temp\folder), and |letter| is not used.
std::wstring driveName(char letter, const std::filesystem::path& folder);

// |text| with every backslash doubled, to stand inside a Lisp string.
std::wstring lispEscaped(std::wstring_view text);

}  // namespace vt::test
