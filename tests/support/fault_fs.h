// A file system for tests: the platform's own, with faults injected file by
// file, the openings recorded and the files it has open counted.
//
// Files are named by their leaf: the text after the last backslash or slash
// ("01.tmp"). A fault is set on the openings of one file for reading, or on
// its openings for writing (each creation or emptying), and a
// Fault (simhost/fault.h) says which of those openings it strikes: for
// reading every one unless told otherwise. What then goes wrong with a
// struck opening, and with the file it opens, is the FileFault. The Fault
// that the setting answers counts the openings struck (fired()), as the
// simulated host's and the allocator's faults count the calls struck.
// While a FaultFileSystem exists it is the file system in use; its
// destructor puts back the one it replaced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/fs.h"
#include "simhost/fault.h"

namespace vt::test {

// What goes wrong with an opening of a file, and with the file so opened.
struct FileFault {
    bool refuse = false;        // the opening answers null (no access)
    bool throws = false;        // the opening throws std::bad_alloc (memory ran out)
    bool vanishBefore = false;  // the file is removed just before it is opened
    bool vanishAfter = false;   // ... just after (POSIX, where an open file can go)
    // Bytes read or written; then each read or write fails (a write that
    // goes beyond them writes its first part).
    std::optional<std::size_t> failAfter = {};
    // What size() answers, when reading.
    std::optional<std::optional<std::uint64_t>> size = {};
    bool closeFails = false;  // close() reports a failure, when writing
};

class FaultFileSystem final : public platform::FileSystem {
  public:
    FaultFileSystem();
    ~FaultFileSystem() override;
    FaultFileSystem(const FaultFileSystem&) = delete;
    FaultFileSystem& operator=(const FaultFileSystem&) = delete;

    // Sets |what| on the openings of |leaf| for reading that |when| strikes.
    const sim::Fault& reading(const std::wstring& leaf, FileFault what,
                              sim::Fault when = sim::Fault::persistent());
    // Sets |what| on the openings of |leaf| for writing that |when| strikes.
    const sim::Fault& writing(const std::wstring& leaf, FileFault what, sim::Fault when);

    // Sets |what| on the files created new (createNew), whatever their
    // name, that |when| strikes.
    const sim::Fault& creatingNew(FileFault what, sim::Fault when = sim::Fault::persistent());
    // The replaces that |when| strikes answer false and change nothing.
    const sim::Fault& replacing(sim::Fault when);
    // Leaves created new, in order, whether or not that succeeded.
    std::vector<std::wstring> createdNew;
    // Replaces so far, whether or not they succeeded.
    int replaces = 0;
    // Leaves that removeUnheld removed, in order.
    std::vector<std::wstring> removedUnheld;

    // Leaves opened for reading, in order, whether or not that succeeded.
    std::vector<std::wstring> opened;
    // Openings for writing per leaf so far.
    std::map<std::wstring, int> writeOpenings;
    // Files open now, readable and writable.
    int openFiles = 0;
    // Openings of any kind so far.
    int openings() const;

    std::unique_ptr<platform::ReadableFile> openForReading(std::wstring_view name) override;
    std::unique_ptr<platform::WritableFile> createForWriting(std::wstring_view name) override;
    std::unique_ptr<platform::WritableFile> createNew(std::wstring_view name) override;
    bool replace(std::wstring_view from, std::wstring_view to) override;
    bool remove(std::wstring_view name) override;
    bool removeUnheld(std::wstring_view name) override;
    std::vector<std::wstring> namesBeside(std::wstring_view name) override;

    static std::wstring leafOf(std::wstring_view name);

  private:
    class Readable;
    class Writable;

    // What goes wrong with the openings that |when| strikes.
    struct Injected {
        FileFault what;
        sim::Fault when;
    };
    // |fault|'s FileFault if it strikes this opening, or null.
    static const FileFault* strikes(Injected& fault);

    std::map<std::wstring, Injected> readFaults_;
    std::map<std::wstring, Injected> writeFaults_;
    Injected newFault_;
    sim::Fault replaceFault_;
    platform::FileSystem& real_;
    platform::FileSystem* previous_;
};

}  // namespace vt::test
