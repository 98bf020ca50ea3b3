/*
 * Passes file operations on to the platform's own file system, recording openings by leaf and
 * letting the set faults strike on the way. An opening is recorded first, then its fault is asked
 * whether it strikes, and openWithFault applies whatever hits the opening itself. A file that does
 * open is wrapped in a Readable or Writable, which keeps the struck fault and applies it to the
 * later reads, writes, size and close. The wrappers count themselves in openFiles through a
 * reference to their FaultFileSystem, so they must be destroyed before it.
 */
#include "tests/support/fault_fs.h"

#include <algorithm>
#include <filesystem>
#include <new>

#include "platform/path.h"

namespace vt::test {
namespace {

// Best effort: the error code keeps a failed removal from throwing, and on POSIX a name that maps
// to no native path is left alone.
void removeNamed(std::wstring_view name) {
    std::error_code ignored;
#if defined(_WIN32)
    std::filesystem::remove(std::filesystem::path(name), ignored);
#else
    if (const std::optional<std::string> path =
            platform::nativePath(name, platform::processDrives()))
        std::filesystem::remove(*path, ignored);
#endif
}

// What every opening struck shares: the refusal, the throw and the
// vanishing around the real opening.
template <class Open>
auto openWithFault(std::wstring_view name, const FileFault* fault, Open open) -> decltype(open()) {
    if (fault == nullptr) return open();
    // A throw wins over a refusal, and both come before open(), so neither touches the real file.
    if (fault->throws) throw std::bad_alloc();
    if (fault->refuse) return nullptr;
    // Removing first lets the real file system itself meet the missing file, rather than having
    // its answer made up here.
    if (fault->vanishBefore) removeNamed(name);
    auto file = open();
    if (file && fault->vanishAfter) removeNamed(name);
    return file;
}

}  // namespace

class FaultFileSystem::Readable final : public platform::ReadableFile {
  public:
    Readable(FaultFileSystem& owner, std::unique_ptr<platform::ReadableFile> real,
             const FileFault* fault)
        : owner_(owner), real_(std::move(real)), fault_(fault) {
        ++owner_.openFiles;
    }
    ~Readable() override { --owner_.openFiles; }

    std::optional<std::uint64_t> size() override {
        // The outer optional says whether a size was set at all; the inner one is the answer, so a
        // set but empty value makes size() report a failure.
        if (fault_ == nullptr || !fault_->size) return real_->size();
        return *fault_->size;
    }

    std::optional<std::size_t> read(char* buffer, std::size_t capacity) override {
        if (fault_ != nullptr && fault_->failAfter) {
            const std::size_t limit = *fault_->failAfter;
            if (read_ >= limit) return std::nullopt;
            // Shortens the read that would cross the limit, so the bytes before it still arrive.
            // With failAfter 10 and a capacity of 8, a long file gives 8 bytes, then 2, then a
            // failure; with failAfter 0 the first read fails.
            capacity = std::min(capacity, limit - read_);
        }
        const std::optional<std::size_t> got = real_->read(buffer, capacity);
        // Counts the bytes delivered, not those asked for, so short reads don't use up the limit
        // early.
        if (got) read_ += *got;
        return got;
    }

  private:
    FaultFileSystem& owner_;
    std::unique_ptr<platform::ReadableFile> real_;
    // Points into the owner's stored fault, or is null. Map elements stay in place when other
    // leaves are added, but setting the same leaf again changes the fault of files already open.
    const FileFault* fault_;
    std::size_t read_ = 0;
};

class FaultFileSystem::Writable final : public platform::WritableFile {
  public:
    Writable(FaultFileSystem& owner, std::unique_ptr<platform::WritableFile> real,
             const FileFault* fault)
        : owner_(owner), real_(std::move(real)), fault_(fault) {
        ++owner_.openFiles;
    }
    ~Writable() override { --owner_.openFiles; }

    bool write(std::string_view bytes) override {
        if (fault_ != nullptr && fault_->failAfter) {
            const std::size_t limit = *fault_->failAfter;
            // The min keeps the unsigned subtraction from wrapping. With failAfter 10 and 8 bytes
            // written, room is 2, so a write of 5 puts 2 bytes in the file and fails, as on a disk
            // that fills up.
            const std::size_t room = limit - std::min(limit, written_);
            if (bytes.size() > room) {
                real_->write(bytes.substr(0, room));  // part of it reaches the file
                written_ += room;
                failed_ = true;
                return false;
            }
        }
        written_ += bytes.size();
        // A failure sticks: later writes are still passed on, but they and close() answer false
        // from then on.
        if (!real_->write(bytes)) failed_ = true;
        return !failed_;
    }

    bool close() override {
        // The real close comes first in both expressions, so the file is closed even when the
        // answer will be a failure.
        const bool closed = real_->close() && !failed_;
        if (fault_ == nullptr || !fault_->closeFails) return closed;
        return false;
    }

  private:
    FaultFileSystem& owner_;
    std::unique_ptr<platform::WritableFile> real_;
    const FileFault* fault_;
    std::size_t written_ = 0;
    bool failed_ = false;
};

// Openings go to the platform's file system, not to the one replaced, so a FaultFileSystem made
// inside the life of another bypasses the outer one's faults. previous_ is kept just to be put
// back, which means nested ones must end in reverse order.
FaultFileSystem::FaultFileSystem()
    : real_(platform::platformFileSystem()), previous_(platform::setFileSystem(this)) {}

FaultFileSystem::~FaultFileSystem() { platform::setFileSystem(previous_); }

// Asking is what makes the fault count a strike, so each opening asks once and hands the answer on
// to its wrapper.
const FileFault* FaultFileSystem::strikes(Injected& fault) {
    return fault.when.strikes() ? &fault.what : nullptr;
}

const sim::Fault& FaultFileSystem::reading(const std::wstring& leaf, FileFault what,
                                           sim::Fault when) {
    // The answer refers to the stored copy, so the caller sees its count move. Setting the same
    // leaf again overwrites fault and count in place, under references handed out earlier.
    return (readFaults_[leaf] = Injected{what, when}).when;
}

const sim::Fault& FaultFileSystem::writing(const std::wstring& leaf, FileFault what,
                                           sim::Fault when) {
    return (writeFaults_[leaf] = Injected{what, when}).when;
}

int FaultFileSystem::openings() const {
    int count = static_cast<int>(opened.size());
    for (const auto& [leaf, n] : writeOpenings) count += n;
    return count;
}

std::wstring FaultFileSystem::leafOf(std::wstring_view name) {
    // "X:\Prgs\01.tmp" gives "01.tmp"; a name without a separator is its own leaf.
    const std::size_t cut = name.find_last_of(L"\\/");
    return std::wstring(cut == std::wstring_view::npos ? name : name.substr(cut + 1));
}

std::unique_ptr<platform::ReadableFile> FaultFileSystem::openForReading(std::wstring_view name) {
    const std::wstring leaf = leafOf(name);
    // Recorded before any fault applies, so refused and throwing openings are listed too.
    opened.push_back(leaf);
    const auto found = readFaults_.find(leaf);
    const FileFault* fault = found == readFaults_.end() ? nullptr : strikes(found->second);
    auto file = openWithFault(name, fault, [&] { return real_.openForReading(name); });
    if (!file) return nullptr;
    return std::make_unique<Readable>(*this, std::move(file), fault);
}

std::unique_ptr<platform::WritableFile> FaultFileSystem::createForWriting(std::wstring_view name) {
    const std::wstring leaf = leafOf(name);
    ++writeOpenings[leaf];
    const auto found = writeFaults_.find(leaf);
    const FileFault* fault = found == writeFaults_.end() ? nullptr : strikes(found->second);
    auto file = openWithFault(name, fault, [&] { return real_.createForWriting(name); });
    if (!file) return nullptr;
    return std::make_unique<Writable>(*this, std::move(file), fault);
}

const sim::Fault& FaultFileSystem::creatingNew(FileFault what, sim::Fault when) {
    return (newFault_ = Injected{what, when}).when;
}

const sim::Fault& FaultFileSystem::replacing(sim::Fault when) { return replaceFault_ = when; }

std::unique_ptr<platform::WritableFile> FaultFileSystem::createNew(std::wstring_view name) {
    createdNew.push_back(leafOf(name));
    // One fault serves all new files, so it is asked whatever the leaf is.
    const FileFault* fault = strikes(newFault_);
    auto file = openWithFault(name, fault, [&] { return real_.createNew(name); });
    if (!file) return nullptr;
    return std::make_unique<Writable>(*this, std::move(file), fault);
}

bool FaultFileSystem::replace(std::wstring_view from, std::wstring_view to) {
    ++replaces;
    // Struck replaces return before the real file system is reached, leaving both files as they
    // were.
    if (replaceFault_.strikes()) return false;
    return real_.replace(from, to);
}

bool FaultFileSystem::remove(std::wstring_view name) { return real_.remove(name); }

bool FaultFileSystem::removeUnheld(std::wstring_view name) {
    if (!real_.removeUnheld(name)) return false;
    removedUnheld.push_back(leafOf(name));
    return true;
}

std::vector<std::wstring> FaultFileSystem::namesBeside(std::wstring_view name) {
    return real_.namesBeside(name);
}

}  // namespace vt::test
