#include "tests/support/fault_fs.h"

#include <algorithm>
#include <filesystem>
#include <new>

#include "platform/path.h"

namespace vt::test {
namespace {

void removeNamed(std::wstring_view name) {
    std::error_code ignored;
    if (const std::optional<std::string> path = platform::nativePath(name))
        std::filesystem::remove(*path, ignored);
}

// What every opening shares: the refusal, the throw and the vanishing
// around the real opening.
template <class Open>
auto openWithFault(std::wstring_view name, const FileFault& fault, Open open) -> decltype(open()) {
    if (fault.throws) throw std::bad_alloc();
    if (fault.refuse) return nullptr;
    if (fault.vanishBefore) removeNamed(name);
    auto file = open();
    if (file && fault.vanishAfter) removeNamed(name);
    return file;
}

}  // namespace

class FaultFileSystem::Readable final : public platform::ReadableFile {
  public:
    Readable(FaultFileSystem& owner, std::unique_ptr<platform::ReadableFile> real,
             const FileFault& fault)
        : owner_(owner), real_(std::move(real)), fault_(fault) {
        ++owner_.openFiles;
    }
    ~Readable() override { --owner_.openFiles; }

    std::optional<std::uint64_t> size() override {
        return fault_.size ? *fault_.size : real_->size();
    }

    std::optional<std::size_t> read(char* buffer, std::size_t capacity) override {
        if (fault_.failAfter) {
            if (read_ >= *fault_.failAfter) return std::nullopt;
            capacity = std::min(capacity, *fault_.failAfter - read_);
        }
        const std::optional<std::size_t> got = real_->read(buffer, capacity);
        if (got) read_ += *got;
        return got;
    }

  private:
    FaultFileSystem& owner_;
    std::unique_ptr<platform::ReadableFile> real_;
    FileFault fault_;
    std::size_t read_ = 0;
};

class FaultFileSystem::Writable final : public platform::WritableFile {
  public:
    Writable(FaultFileSystem& owner, std::unique_ptr<platform::WritableFile> real,
             const FileFault& fault)
        : owner_(owner), real_(std::move(real)), fault_(fault) {
        ++owner_.openFiles;
    }
    ~Writable() override { --owner_.openFiles; }

    bool write(std::string_view bytes) override {
        if (fault_.failAfter) {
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
        return !failed_;
    }

    bool close() override { return real_->close() && !failed_ && !fault_.closeFails; }

  private:
    FaultFileSystem& owner_;
    std::unique_ptr<platform::WritableFile> real_;
    FileFault fault_;
    std::size_t written_ = 0;
    bool failed_ = false;
};

FaultFileSystem::FaultFileSystem()
    : real_(platform::platformFileSystem()), previous_(platform::setFileSystem(this)) {}

FaultFileSystem::~FaultFileSystem() { platform::setFileSystem(previous_); }

int FaultFileSystem::openings() const {
    int count = static_cast<int>(opened.size());
    for (const auto& [leaf, n] : writeOpenings) count += n;
    return count;
}

std::wstring FaultFileSystem::leafOf(std::wstring_view name) {
    const std::size_t cut = name.find_last_of(L"\\/");
    return std::wstring(cut == std::wstring_view::npos ? name : name.substr(cut + 1));
}

std::unique_ptr<platform::ReadableFile> FaultFileSystem::openForReading(std::wstring_view name) {
    const std::wstring leaf = leafOf(name);
    opened.push_back(leaf);
    const auto found = readFaults_.find(leaf);
    const FileFault fault = found == readFaults_.end() ? FileFault{} : found->second;
    auto file = openWithFault(name, fault, [&] { return real_.openForReading(name); });
    if (!file) return nullptr;
    return std::make_unique<Readable>(*this, std::move(file), fault);
}

std::unique_ptr<platform::WritableFile> FaultFileSystem::openWritable(std::wstring_view name,
                                                                      bool append) {
    const std::wstring leaf = leafOf(name);
    const int opening = ++writeOpenings[leaf];
    const auto found = writeFaults_.find({leaf, opening});
    const FileFault fault = found == writeFaults_.end() ? FileFault{} : found->second;
    auto file = openWithFault(name, fault, [&] {
        return append ? real_.openForAppending(name) : real_.createForWriting(name);
    });
    if (!file) return nullptr;
    return std::make_unique<Writable>(*this, std::move(file), fault);
}

std::unique_ptr<platform::WritableFile> FaultFileSystem::createForWriting(std::wstring_view name) {
    return openWritable(name, false);
}

std::unique_ptr<platform::WritableFile> FaultFileSystem::openForAppending(std::wstring_view name) {
    return openWritable(name, true);
}

std::unique_ptr<platform::WritableFile> FaultFileSystem::createNew(std::wstring_view name) {
    createdNew.push_back(leafOf(name));
    const auto found = newFaults_.find(static_cast<int>(createdNew.size()));
    const FileFault fault = found == newFaults_.end() ? FileFault{} : found->second;
    auto file = openWithFault(name, fault, [&] { return real_.createNew(name); });
    if (!file) return nullptr;
    return std::make_unique<Writable>(*this, std::move(file), fault);
}

bool FaultFileSystem::replace(std::wstring_view from, std::wstring_view to) {
    if (++replaces == replaceFails) return false;
    return real_.replace(from, to);
}

bool FaultFileSystem::remove(std::wstring_view name) { return real_.remove(name); }

}  // namespace vt::test
