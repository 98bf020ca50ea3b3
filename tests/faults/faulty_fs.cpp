/*
 * Puts itself in place of the process's file system and passes calls on to the real one, adding
 * the faults a test has set by file name. Opening a file looks up its leaf name in the fault
 * tables and wraps the real file in FaultyReadable or FaultyWritable, which then count bytes and
 * fail at the chosen point. The former file system returns when the object is destroyed, so nested
 * objects must go in reverse order.
 */
#include "tests/faults/faulty_fs.h"

#include <algorithm>
#include <filesystem>

#include "platform/path.h"

namespace vt::test {
namespace {

// A name without a native path, or a file that cannot be removed, is passed over silently.
void removeNamed(std::wstring_view name) {
    std::error_code ignored;
    if (const std::optional<std::string> path = platform::nativePath(name))
        std::filesystem::remove(*path, ignored);
}

class FaultyReadable final : public platform::ReadableFile {
  public:
    FaultyReadable(std::unique_ptr<platform::ReadableFile> real,
                   std::optional<std::optional<std::uint64_t>> size,
                   std::optional<std::size_t> failAfter)
        : real_(std::move(real)), size_(size), failAfter_(failAfter) {}

    // The outer optional tells whether the size is overridden at all; the inner one may be empty,
    // which makes the file report no size.
    std::optional<std::uint64_t> size() override { return size_ ? *size_ : real_->size(); }

    std::optional<std::size_t> read(char* buffer, std::size_t capacity) override {
        if (failAfter_) {
            if (read_ >= *failAfter_) return std::nullopt;
            // Reads are shortened so that exactly failAfter_ bytes arrive before the failure: with
            // a limit of 10 and 7 read, at most 3 more are given, and the next call fails. A file
            // of just 10 bytes therefore fails instead of reporting its end, while a shorter one
            // ends normally.
            capacity = std::min(capacity, *failAfter_ - read_);
        }
        const std::optional<std::size_t> got = real_->read(buffer, capacity);
        if (got) read_ += *got;
        return got;
    }

  private:
    std::unique_ptr<platform::ReadableFile> real_;
    std::optional<std::optional<std::uint64_t>> size_;
    std::optional<std::size_t> failAfter_;
    std::size_t read_ = 0;
};

class FaultyWritable final : public platform::WritableFile {
  public:
    FaultyWritable(std::unique_ptr<platform::WritableFile> real, WriteFault fault)
        : real_(std::move(real)), fault_(fault) {}

    bool write(std::string_view bytes) override {
        if (fault_.failAfter) {
            // With a limit of 10 and 7 written, room is 3: a text of 3 bytes passes, one of 5
            // leaves its first 3 in the file and fails. The min keeps the unsigned subtraction
            // from wrapping.
            const std::size_t room = *fault_.failAfter - std::min(*fault_.failAfter, written_);
            if (bytes.size() > room) {
                real_->write(bytes.substr(0, room));  // part of it reaches the file
                written_ += room;
                failed_ = true;
                return false;
            }
        }
        written_ += bytes.size();
        if (!real_->write(bytes)) failed_ = true;
        // failed_ is never cleared, so one failure makes each later write and the close answer
        // false.
        return !failed_;
    }

    bool close() override {
        // The real file is closed first, whatever fault is set, so an injected failure leaves no
        // file open.
        const bool closed = real_->close();
        return closed && !failed_ && !fault_.closeFails;
    }

  private:
    std::unique_ptr<platform::WritableFile> real_;
    WriteFault fault_;
    std::size_t written_ = 0;
    bool failed_ = false;
};

}  // namespace

FaultyFileSystem::FaultyFileSystem()
    : real_(platform::platformFileSystem()), previous_(platform::setFileSystem(this)) {}

FaultyFileSystem::~FaultyFileSystem() { platform::setFileSystem(previous_); }

// Both separators count: C:\data\F1.e01 gives F1.e01. A name without one is returned whole.
std::wstring FaultyFileSystem::leafOf(std::wstring_view name) {
    const std::size_t cut = name.find_last_of(L"\\/");
    return std::wstring(cut == std::wstring_view::npos ? name : name.substr(cut + 1));
}

std::unique_ptr<platform::ReadableFile> FaultyFileSystem::openForReading(std::wstring_view name) {
    const std::wstring leaf = leafOf(name);
    // Recorded before any fault applies, so refused and failed openings are listed too.
    opened.push_back(leaf);
    if (refuseOpen.count(leaf) != 0) return nullptr;
    // Removed ahead of the real opening, the file is missing when it is opened; vanishAfterOpen
    // below removes it once it is already open.
    if (vanishOnOpen.count(leaf) != 0) removeNamed(name);
    std::unique_ptr<platform::ReadableFile> file = real_.openForReading(name);
    if (!file) return nullptr;
    if (vanishAfterOpen.count(leaf) != 0) removeNamed(name);
    std::optional<std::optional<std::uint64_t>> size;
    if (auto it = reportedSize.find(leaf); it != reportedSize.end()) size = it->second;
    std::optional<std::size_t> failAfter;
    if (auto it = readFailsAfter.find(leaf); it != readFailsAfter.end()) failAfter = it->second;
    return std::make_unique<FaultyReadable>(std::move(file), size, failAfter);
}

std::unique_ptr<platform::WritableFile> FaultyFileSystem::wrapWritable(
    std::wstring_view name,
    std::unique_ptr<platform::WritableFile> (FileSystem::*open)(std::wstring_view)) {
    const std::wstring leaf = leafOf(name);
    // Openings are numbered from 1 per leaf name, with creating and appending sharing the count
    // and refused ones included. A fault keyed with 2 thus strikes only the second opening.
    const int opening = ++writeOpenings[leaf];
    WriteFault fault;
    if (auto it = writeFaults.find({leaf, opening}); it != writeFaults.end()) fault = it->second;
    if (fault.refuse) return nullptr;
    // The member pointer is called on real_, where virtual dispatch picks the real file system's
    // function; called on this object it would come back here without end.
    std::unique_ptr<platform::WritableFile> file = (real_.*open)(name);
    if (!file) return nullptr;
    return std::make_unique<FaultyWritable>(std::move(file), fault);
}

std::unique_ptr<platform::WritableFile> FaultyFileSystem::createForWriting(std::wstring_view name) {
    return wrapWritable(name, &FileSystem::createForWriting);
}

std::unique_ptr<platform::WritableFile> FaultyFileSystem::openForAppending(std::wstring_view name) {
    return wrapWritable(name, &FileSystem::openForAppending);
}

}  // namespace vt::test
