/*
 * Passes file calls on to the platform's file system, except those that the plan picks out by
 * their number. The constructor installs the object as the file system in use and keeps the
 * previous one for the destructor to put back. Opened files are wrapped, and the wrappers count
 * reads, writes and closes in the owner, so the numbers run over all files together and no wrapper
 * may outlive its owner.
 */
#include "tests/sumsort/fault_fs.h"

#include <new>
#include <utility>

namespace vt::test {

class FaultFileSystem::Readable final : public platform::ReadableFile {
  public:
    Readable(FaultFileSystem& owner, std::unique_ptr<platform::ReadableFile> file,
             std::wstring name)
        : owner_(owner), file_(std::move(file)), name_(std::move(name)) {
        ++owner_.openFiles;
    }
    ~Readable() override { --owner_.openFiles; }

    std::optional<std::uint64_t> size() override {
        // The name must match the one given to openForReading exactly. Only the size is pretended;
        // reads still deliver the real bytes.
        auto pretended = owner_.plan.pretendSize.find(name_);
        if (pretended != owner_.plan.pretendSize.end()) return pretended->second;
        return file_->size();
    }

    std::optional<std::size_t> read(char* buffer, std::size_t capacity) override {
        if (++owner_.reads == owner_.plan.failReadAt) return std::nullopt;
        return file_->read(buffer, capacity);
    }

  private:
    FaultFileSystem& owner_;
    std::unique_ptr<platform::ReadableFile> file_;
    std::wstring name_;
};

class FaultFileSystem::Writable final : public platform::WritableFile {
  public:
    Writable(FaultFileSystem& owner, std::unique_ptr<platform::WritableFile> file)
        : owner_(owner), file_(std::move(file)) {
        ++owner_.openFiles;
    }
    ~Writable() override {
        // A file dropped without close() is still closed, but this adds nothing to the count of
        // closes and cannot trigger the planned failure.
        if (!closed_) file_->close();
        --owner_.openFiles;
    }

    bool write(std::string_view bytes) override {
        if (++owner_.writes == owner_.plan.failWriteAt) {
            // Half is rounded down: of 5 bytes, 2 are written.
            if (owner_.plan.halfWrite) file_->write(bytes.substr(0, bytes.size() / 2));
            failed_ = true;
            return false;
        }
        const bool ok = file_->write(bytes);
        if (!ok) failed_ = true;
        return ok;
    }

    bool close() override {
        if (closed_) return result_;
        closed_ = true;
        const bool injected = ++owner_.closes == owner_.plan.failCloseAt;
        // The real close comes first in the condition, so the file is closed even when an earlier
        // write failed or a failure is planned. A repeated close() gets this same answer.
        result_ = file_->close() && !failed_ && !injected;
        return result_;
    }

  private:
    FaultFileSystem& owner_;
    std::unique_ptr<platform::WritableFile> file_;
    bool failed_ = false;
    bool closed_ = false;
    bool result_ = false;
};

FaultFileSystem::FaultFileSystem()
    : real_(platform::platformFileSystem()), previous_(platform::setFileSystem(this)) {}

FaultFileSystem::~FaultFileSystem() { platform::setFileSystem(previous_); }

void FaultFileSystem::maybeThrow() {
    // The number runs over all three kinds of opening: with throwAt 3, two reads and then a create
    // make the create throw. Callers raise their counter first.
    if (calls() == plan.throwAt) throw std::bad_alloc();
}

std::unique_ptr<platform::ReadableFile> FaultFileSystem::openForReading(std::wstring_view name) {
    ++opens;
    opened.emplace_back(name);
    maybeThrow();
    if (opens == plan.failOpenAt) return nullptr;
    auto file = real_.openForReading(name);
    if (!file) return nullptr;
    return std::make_unique<Readable>(*this, std::move(file), std::wstring(name));
}

std::unique_ptr<platform::WritableFile> FaultFileSystem::createForWriting(std::wstring_view name) {
    ++creates;
    maybeThrow();
    if (creates == plan.failCreateAt) return nullptr;
    auto file = real_.createForWriting(name);
    if (!file) return nullptr;
    return std::make_unique<Writable>(*this, std::move(file));
}

std::unique_ptr<platform::WritableFile> FaultFileSystem::openForAppending(std::wstring_view name) {
    ++appends;
    maybeThrow();
    if (appends == plan.failAppendAt) return nullptr;
    auto file = real_.openForAppending(name);
    if (!file) return nullptr;
    return std::make_unique<Writable>(*this, std::move(file));
}

}  // namespace vt::test
