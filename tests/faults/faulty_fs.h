// The platform's own file system with faults injected, file by file.
//
// Files are named by their leaf (the text after the last backslash or
// slash, e.g. "01.tmp"). While a FaultyFileSystem exists it is the file
// system in use; destroying it puts back the one it replaced.
//
// Faults of a file opened for writing are given per opening: the n-th time
// (counting from 1) that the file is created or opened for appending.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/fs.h"

namespace vt::test {

struct WriteFault {
    bool refuse = false;                   // the opening answers null
    std::optional<std::size_t> failAfter;  // bytes accepted, then every write fails
    bool closeFails = false;               // close reports a failure
};

class FaultyFileSystem final : public platform::FileSystem {
  public:
    FaultyFileSystem();
    ~FaultyFileSystem() override;
    FaultyFileSystem(const FaultyFileSystem&) = delete;
    FaultyFileSystem& operator=(const FaultyFileSystem&) = delete;

    // Reading.
    std::set<std::wstring> refuseOpen;       // opening answers null (no access)
    std::set<std::wstring> vanishOnOpen;     // the file is removed just before it is opened
    std::set<std::wstring> vanishAfterOpen;  // ... just after
    std::map<std::wstring, std::optional<std::uint64_t>> reportedSize;  // size() answers this
    std::map<std::wstring, std::size_t> readFailsAfter;  // bytes read, then reads fail
    // Writing: by leaf and opening number.
    std::map<std::pair<std::wstring, int>, WriteFault> writeFaults;

    // Leaves opened for reading, in order, whether or not that succeeded.
    std::vector<std::wstring> opened;
    // Openings for writing per leaf so far.
    std::map<std::wstring, int> writeOpenings;

    std::unique_ptr<platform::ReadableFile> openForReading(std::wstring_view name) override;
    std::unique_ptr<platform::WritableFile> createForWriting(std::wstring_view name) override;
    std::unique_ptr<platform::WritableFile> openForAppending(std::wstring_view name) override;

    static std::wstring leafOf(std::wstring_view name);

  private:
    std::unique_ptr<platform::WritableFile> wrapWritable(
        std::wstring_view name,
        std::unique_ptr<platform::WritableFile> (FileSystem::*open)(std::wstring_view));

    platform::FileSystem& real_;
    platform::FileSystem* previous_;
};

}  // namespace vt::test
