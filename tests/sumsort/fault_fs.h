// A file system for tests: the platform's own, with faults injected on
// request, every call counted, and the files it has open tracked.
//
// While a FaultFileSystem exists it is the file system in use; its
// destructor puts back the one it replaced. Call numbers count from 1 over
// the life of the object; 0 means "never".
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/fs.h"

namespace vt::test {

struct FaultPlan {
    int failOpenAt = 0;      // the n-th openForReading answers null
    int failCreateAt = 0;    // the n-th createForWriting answers null
    int failAppendAt = 0;    // the n-th openForAppending answers null
    int failWriteAt = 0;     // the n-th write, over all files, fails ...
    bool halfWrite = false;  // ... after writing the first half of its bytes
    int failCloseAt = 0;     // the n-th close of a writable file reports failure
    int failReadAt = 0;      // the n-th read, over all files, fails
    int throwAt = 0;         // the n-th open of any kind throws std::bad_alloc
    // size() of a file open for reading answers this for the named files.
    std::map<std::wstring, std::uint64_t> pretendSize = {};
};

class FaultFileSystem final : public platform::FileSystem {
  public:
    FaultFileSystem();
    ~FaultFileSystem() override;
    FaultFileSystem(const FaultFileSystem&) = delete;
    FaultFileSystem& operator=(const FaultFileSystem&) = delete;

    FaultPlan plan;

    // Calls made so far.
    int opens = 0, creates = 0, appends = 0, writes = 0, closes = 0, reads = 0;
    // Names handed to openForReading, in order.
    std::vector<std::wstring> opened;
    // Files open now (readable and writable).
    int openFiles = 0;
    // Calls of any kind.
    int calls() const { return opens + creates + appends; }

    std::unique_ptr<platform::ReadableFile> openForReading(std::wstring_view name) override;
    std::unique_ptr<platform::WritableFile> createForWriting(std::wstring_view name) override;
    std::unique_ptr<platform::WritableFile> openForAppending(std::wstring_view name) override;

  private:
    class Readable;
    class Writable;
    void maybeThrow();

    platform::FileSystem& real_;
    platform::FileSystem* previous_;
};

}  // namespace vt::test
