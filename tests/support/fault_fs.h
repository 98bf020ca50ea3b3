// A file system for tests: the platform's own, with faults injected file by
// file, the openings recorded and the files it has open counted.
//
// Files are named by their leaf: the text after the last backslash or slash
// ("01.tmp"). A fault of reading hits every opening of its file for reading;
// a fault of writing hits one opening, the n-th time (counting from 1) that
// the file is created or opened for appending. While a FaultFileSystem
// exists it is the file system in use; its destructor puts back the one it
// replaced.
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

    // The fault of every opening of |leaf| for reading.
    FileFault& reading(const std::wstring& leaf) { return readFaults_[leaf]; }
    // The fault of the |opening|-th opening of |leaf| for writing.
    FileFault& writing(const std::wstring& leaf, int opening) {
        return writeFaults_[{leaf, opening}];
    }

    // The fault of the |opening|-th file created new (createNew), whatever
    // its name.
    FileFault& creatingNew(int opening) { return newFaults_[opening]; }
    // Leaves created new, in order, whether or not that succeeded.
    std::vector<std::wstring> createdNew;
    // The |replaceFails|-th replace (counting from 1) answers false and
    // changes nothing; 0: none does.
    int replaceFails = 0;
    int replaces = 0;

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
    std::unique_ptr<platform::WritableFile> openForAppending(std::wstring_view name) override;
    std::unique_ptr<platform::WritableFile> createNew(std::wstring_view name) override;
    bool replace(std::wstring_view from, std::wstring_view to) override;
    bool remove(std::wstring_view name) override;

    static std::wstring leafOf(std::wstring_view name);

  private:
    class Readable;
    class Writable;
    // Creates the file, or opens it for appending, with its fault.
    std::unique_ptr<platform::WritableFile> openWritable(std::wstring_view name, bool append);

    std::map<std::wstring, FileFault> readFaults_;
    std::map<std::pair<std::wstring, int>, FileFault> writeFaults_;
    std::map<int, FileFault> newFaults_;
    platform::FileSystem& real_;
    platform::FileSystem* previous_;
};

}  // namespace vt::test
