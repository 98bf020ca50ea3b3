// Reaching a test's folder under a drive letter, as the library names its
// files (X:\Prgs\Vt_main.des).
#pragma once

#include <filesystem>
#include <string>

namespace vt::test {

// The name under which the plug-in and the simulated host reach |folder| as
// drive |letter|: names below it are this name, a backslash and the rest.
// On POSIX the letter is mapped to the folder for this process and the
// processes it starts, as vektoma's --drive does, and the name is "X:". On
// Windows drive letters are the system's: the name is the folder's own full
// name (C:\Users\...\Temp\folder), and |letter| is not used.
std::wstring driveName(char letter, const std::filesystem::path& folder);

// |text| with every backslash doubled, to stand inside a Lisp string.
std::wstring lispEscaped(std::wstring_view text);

}  // namespace vt::test
