// Windows file names on a POSIX file system.
//
// The library and its host speak of files in Windows form (C:\data\01.tmp,
// with backslashes, sometimes doubled). On POSIX a name is mapped through a
// DriveMap, which says what folder each drive letter stands for.
//
// With no drive mapped, a name is used as it stands (/tmp/x, relative
// names), backslashes and runs of separators taken as one slash.
//
// With any drive mapped, every name resolves inside a mapped folder, as a
// Windows name resolves on its drive, or is refused:
// - X:\rest is below the folder of drive X; X:rest too (the current folder
//   of a drive is its root); a drive without a folder is refused;
// - \rest is below the current drive, the first one mapped; a relative
//   name is below its root;
// - a name that starts with two separators (UNC \\server\share, \\.\ and
//   \\?\ forms) is refused;
// - backslash and slash are both separators, a run of them counts as one;
//   "." is dropped and ".." goes up one folder, but at the drive's root
//   stays there, so that no name leads out of the drive's folder;
// - as on Windows, a folder's name loses one dot at its end, the last
//   name loses every dot and space at its end (x.lsp. is x.lsp), and a
//   name that Windows gives a device (CON, PRN, AUX, NUL, COM1 to COM9,
//   LPT1 to LPT9, in any case, with or without an extension) or that has
//   a character Windows forbids in names (< > : " | ? * and controls) is
//   refused;
// - the text is encoded as UTF-8.
// A symbolic link inside a folder is followed as any other name is: the
// folder is a mapping, not a confinement.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/utf8.h"

namespace vt::platform {

// Drive letters and the folders (POSIX paths) they stand for.
class DriveMap {
  public:
    // Drive |letter| (A to Z, either case) stands for |folder|. The first
    // drive mapped is the current drive. False for any other letter.
    bool map(char letter, std::string folder) {
        const int index = indexOf(static_cast<wchar_t>(letter));
        if (index < 0) return false;
        folders_[index] = std::move(folder);
        if (current_ < 0) current_ = index;
        return true;
    }
    // The folder of drive |letter|, or null when it has none.
    const std::string* folder(wchar_t letter) const {
        const int index = indexOf(letter);
        return index < 0 || folders_[index].empty() ? nullptr : &folders_[index];
    }
    // The current drive's letter (upper case), or 0 when none is mapped.
    char current() const { return current_ < 0 ? '\0' : static_cast<char>('A' + current_); }
    bool empty() const { return current_ < 0; }

  private:
    static int indexOf(wchar_t letter) {
        if (letter >= L'a' && letter <= L'z') return letter - L'a';
        if (letter >= L'A' && letter <= L'Z') return letter - L'A';
        return -1;
    }
    std::string folders_[26];
    int current_ = -1;
};

// The POSIX path for a Windows-form name under |drives|, or nothing when
// the name is refused (see above).
std::optional<std::string> nativePath(std::wstring_view name, const DriveMap& drives);

// The drives of this process: those of the simulated host that runs it
// (vt::sim::Host::setDrives, from vektoma's --drive), none in a process
// without one. Nothing else maps a drive: no environment variable.
const DriveMap& processDrives();

}  // namespace vt::platform
