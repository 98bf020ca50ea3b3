// Binary file access by wide name: the one way the library reaches files.
// Only regular files are opened: a folder, a FIFO, a device or a socket is
// refused at once, as a missing file is, and never waited on.
//
// Names are in the form the host and the Lisp side use (C:\data\01.tmp); each
// implementation maps them to its own file system (on POSIX through
// vt::platform::nativePath). Files are opened with the widest sharing: other
// programs may read, write, rename and remove them while they are open.
// Nothing is locked against reading or writing; a file created new is held
// against removeUnheld (below). Where another program's hold on a file gets
// in the way for a moment (on Windows a sharing conflict, on Linux a lease),
// an operation waits for it: on Windows retried with a growing wait, about
// 2 s in all per operation; on Linux, as a plain opening waits for a lease
// to be given back (at most the system's lease-break time). Bytes pass
// unchanged in both directions; any text convention is the caller's
// business.
//
// Ownership: every file object is owned by the caller through the
// std::unique_ptr that opened it; destroying it closes the file. The file
// system itself is not owned by its users: fileSystem() hands out the one
// currently installed, and whoever installs one with setFileSystem keeps it
// alive for as long as it is installed.
//
// Errors: no operation throws, except std::bad_alloc when memory runs out.
// Failures are reported by the return values stated at each operation. No
// operation reads or writes outside the buffers it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vt::platform {

// A file open for reading, positioned at its start.
class ReadableFile {
  public:
    virtual ~ReadableFile() = default;

    // The file's current size in bytes; nothing when it cannot be asked.
    virtual std::optional<std::uint64_t> size() = 0;

    // Reads up to |capacity| bytes at the current position into |buffer| and
    // moves on by as many. Returns the number read: 0 only at the end of the
    // file (or when |capacity| is 0). Nothing when the read failed; the
    // position is then unspecified.
    virtual std::optional<std::size_t> read(char* buffer, std::size_t capacity) = 0;
};

// A file open for writing. Bytes go to the end of what was written before.
class WritableFile {
  public:
    // Closes the file if close() was not called; an error is then lost.
    virtual ~WritableFile() = default;

    // Writes all of |bytes|. False when not all of them could be written (a
    // full disk, an I/O error); part of them may have reached the file. After
    // a failure the file stays open for close().
    virtual bool write(std::string_view bytes) = 0;

    // Closes the file. False when closing failed or any earlier write failed,
    // so that a true result means every byte written is in the file. A second
    // call does nothing and answers as the first did.
    virtual bool close() = 0;
};

class FileSystem {
  public:
    virtual ~FileSystem() = default;

    // Opens an existing file for reading. Null when it cannot be opened (no
    // such file, no access, a name that cannot be mapped, a folder).
    virtual std::unique_ptr<ReadableFile> openForReading(std::wstring_view name) = 0;

    // Creates the file, or empties it when it exists, and opens it for
    // writing. Null when that cannot be done. A name that is a symbolic link
    // gets a new file of its own in place of the link; the link's target is
    // never written.
    virtual std::unique_ptr<WritableFile> createForWriting(std::wstring_view name) = 0;

    // Creates a file that does not exist yet and opens it for writing. Null
    // when that cannot be done, also when the name is taken already. The
    // file is held from its creation until the object is destroyed (close()
    // ends the writing, not the hold): removeUnheld leaves it alone, in this
    // process and in any other, while its creator may replace or remove it.
    virtual std::unique_ptr<WritableFile> createNew(std::wstring_view name) = 0;

    // Puts the file |from| in the place of |to| in one step, replacing what
    // stood there (a symbolic link itself, never its target); on Windows
    // also through to the disk before answering. Both in one folder. |to|
    // is refused, as a file that cannot be written is, when it is a file
    // this program may not write or no regular file (a folder, a FIFO, a
    // device). False when that cannot be done; nothing then changed.
    virtual bool replace(std::wstring_view from, std::wstring_view to) = 0;

    // Removes the file. False when that cannot be done.
    virtual bool remove(std::wstring_view name) = 0;

    // Removes the regular file |name| unless a file from createNew holds it
    // (in this process or another); never waits. False when it is held or
    // cannot be removed.
    virtual bool removeUnheld(std::wstring_view name) = 0;

    // The names of the files in the folder of |name| whose leaves (the text
    // after the last separator) begin with the leaf of |name|, each as
    // |name| with its leaf replaced, in no particular order. Empty when the
    // folder cannot be read. May throw std::bad_alloc.
    virtual std::vector<std::wstring> namesBeside(std::wstring_view name) = 0;
};

// The number of this process, which no other process running has.
std::uint32_t processId();

// The file system in use. At start it is the platform's own.
FileSystem& fileSystem();

// Installs |replacement| as the file system in use and returns the one it
// replaces; null installs the platform's own again. Meant for tests, which
// wrap the platform's file system to inject faults. The caller keeps
// ownership of |replacement|.
FileSystem* setFileSystem(FileSystem* replacement);

// The platform's own file system (never null, lives for the process).
FileSystem& platformFileSystem();

// Reads the rest of |file| into |out| (replacing its content), in chunks,
// to the end of the file, however large. |sizeHint| (for example the file's
// size) lets |out| be reserved once (up to 256 MiB of it); a wrong hint
// costs only time. False when a read failed; |out| then holds what was read
// before the failure.
bool readAll(ReadableFile& file, std::string& out, std::uint64_t sizeHint = 0);

}  // namespace vt::platform
