// The file system of a POSIX machine: names mapped by nativePath through
// the process's drives, plain descriptors, no locks (so every file is
// shared with other programs), but for the lease a file from emptyForReuse
// holds while it is written. Every
// opening is non-blocking, so that a FIFO or a device is refused by its
// type instead of holding the caller.
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/fs.h"
#include "platform/path.h"

#ifndef O_BINARY
#define O_BINARY 0
#endif
#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif

namespace vt::platform {

namespace {

std::optional<std::string> pathOf(std::wstring_view name) {
    std::optional<std::string> path = nativePath(name, processDrives());
    // A zero inside the name would cut it short and name another file.
    if (!path || path->empty() || path->find('\0') != std::string::npos) return std::nullopt;
    return path;
}

int openPath(const std::string& path, int flags) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_NONBLOCK | O_BINARY | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

int openNamed(std::wstring_view name, int flags) {
    const std::optional<std::string> path = pathOf(name);
    return path ? openPath(*path, flags) : -1;
}

class PosixReadableFile final : public ReadableFile {
  public:
    explicit PosixReadableFile(int fd) : fd_(fd) {}
    ~PosixReadableFile() override { ::close(fd_); }
    PosixReadableFile(const PosixReadableFile&) = delete;
    PosixReadableFile& operator=(const PosixReadableFile&) = delete;

    std::optional<std::uint64_t> size() override {
        struct stat info;
        if (::fstat(fd_, &info) != 0 || info.st_size < 0) return std::nullopt;
        return static_cast<std::uint64_t>(info.st_size);
    }

    std::optional<std::size_t> read(char* buffer, std::size_t capacity) override {
        constexpr std::size_t kMaxRead = std::size_t{1} << 30;
        if (capacity > kMaxRead) capacity = kMaxRead;
        for (;;) {
            const auto got = ::read(fd_, buffer, capacity);
            if (got >= 0) return static_cast<std::size_t>(got);
            if (errno != EINTR) return std::nullopt;
        }
    }

  private:
    int fd_;
};

class PosixWritableFile final : public WritableFile {
  public:
    // |cut|: the file held bytes before; close() cuts off those after the
    // last written.
    explicit PosixWritableFile(int fd, bool cut = false) : fd_(fd), cut_(cut) {}
    ~PosixWritableFile() override { close(); }
    PosixWritableFile(const PosixWritableFile&) = delete;
    PosixWritableFile& operator=(const PosixWritableFile&) = delete;

    bool write(std::string_view bytes) override {
        if (fd_ < 0) return false;
        constexpr std::size_t kMaxWrite = std::size_t{1} << 30;
        while (!bytes.empty()) {
            const std::size_t part = bytes.size() < kMaxWrite ? bytes.size() : kMaxWrite;
            const auto put = ::write(fd_, bytes.data(), part);
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) {
                failed_ = true;
                return false;
            }
            bytes.remove_prefix(static_cast<std::size_t>(put));
            written_ += static_cast<std::uint64_t>(put);
        }
        return true;
    }

    bool close() override {
        if (fd_ >= 0) {
            if (cut_ && !failed_ && ::ftruncate(fd_, static_cast<off_t>(written_)) != 0)
                failed_ = true;
#if defined(__linux__) && defined(F_SETLEASE)
            // The lease ends here, not with the last copy of the descriptor
            // (a child forked meanwhile holds one until it execs).
            if (cut_) ::fcntl(fd_, F_SETLEASE, F_UNLCK);
#endif
            if (::close(fd_) != 0) failed_ = true;
            fd_ = -1;
        }
        return !failed_;
    }

  private:
    int fd_;
    bool cut_;
    bool failed_ = false;
    std::uint64_t written_ = 0;
};

// Takes the descriptor into a file object; closes it if that cannot be
// allocated.
template <typename File, typename... More>
std::unique_ptr<File> adopt(int fd, More... more) {
    try {
        return std::make_unique<File>(fd, more...);
    } catch (...) {
        ::close(fd);
        throw;
    }
}

// What a lease for writing on the file of |fd| tells.
enum class Lease { alone, elsewhere, unknown };

// Takes a lease for writing on the file of |fd|, which the system grants
// (Linux) only while no other descriptor has it open, to the file's owner,
// where leases are kept. Until the lease ends (|keep| false: at once; else
// when the file from emptyForReuse is closed) another opening of the file
// waits for it, at most for the system's lease-break time (45 s unless set
// otherwise), after which the system ends the lease and lets the opening
// through; and the signal that tells of such an opening is one that nothing
// hears unless it asks to.
Lease takeLease(int fd, bool keep) {
#if defined(__linux__) && defined(F_SETLEASE) && defined(F_SETSIG)
    if (::fcntl(fd, F_SETSIG, SIGURG) != 0) return Lease::unknown;
    if (::fcntl(fd, F_SETLEASE, F_WRLCK) != 0)
        return errno == EAGAIN ? Lease::elsewhere : Lease::unknown;
    // An opening that came meanwhile has begun to break the lease.
    const bool unbroken = ::fcntl(fd, F_GETLEASE) == F_WRLCK;
    if (!keep || !unbroken) ::fcntl(fd, F_SETLEASE, F_UNLCK);
    return unbroken ? Lease::alone : Lease::elsewhere;
#else
    (void)fd;
    (void)keep;
    return Lease::unknown;
#endif
}

// emptyForReuse on native paths: the moved file's descriptor or -1, and
// whether the empty file took the place of |path|.
std::pair<int, bool> reuseEmptied(const std::string& path, const std::string& spare,
                                  const std::string& empty) {
    // The second name first, then what it names is opened for writing under
    // it and checked: a regular file with no names but these two, that this
    // program may write and lease. Until the empty file takes its place, a
    // failure leaves the file as it was, so that anything refused here is
    // refused as it would be when emptied in place (a FIFO, a link, a file
    // without leave to write).
    if (::linkat(AT_FDCWD, path.c_str(), AT_FDCWD, spare.c_str(), 0) != 0) return {-1, false};
    struct stat linked;
    int fd = -1;
    if (::lstat(spare.c_str(), &linked) == 0 && S_ISREG(linked.st_mode) && linked.st_nlink == 2)
        fd = openPath(spare, O_WRONLY | O_NOFOLLOW);
    struct stat opened;
    auto same = [&] {
        return ::fstat(fd, &opened) == 0 && opened.st_dev == linked.st_dev &&
               opened.st_ino == linked.st_ino;
    };
    Lease lease = Lease::unknown;
    if (fd >= 0 && same() && opened.st_nlink == 2) lease = takeLease(fd, false);
    int made = -1;
    if (lease != Lease::unknown) made = openPath(empty, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW);
    if (made >= 0) ::close(made);
    const bool emptied = made >= 0 && ::rename(empty.c_str(), path.c_str()) == 0;
    if (made >= 0 && !emptied) ::unlink(empty.c_str());
    // |path| is the empty file now, if emptied. The moved one is written
    // only while it has no other name and nothing else has it open; its
    // lease is kept until it is closed, so that an opening that began
    // before the empty file took its place waits for the whole new text.
    if (!emptied || lease != Lease::alone || !same() || opened.st_nlink != 1 ||
        takeLease(fd, true) != Lease::alone) {
        if (fd >= 0) ::close(fd);
        ::unlink(spare.c_str());
        return {-1, emptied};
    }
    return {fd, true};
}

class PosixFileSystem final : public FileSystem {
  public:
    std::unique_ptr<ReadableFile> openForReading(std::wstring_view name) override {
        const int fd = openNamed(name, O_RDONLY);
        if (fd < 0) return nullptr;
        return adopt<PosixReadableFile>(fd);
    }

    std::unique_ptr<WritableFile> createForWriting(std::wstring_view name) override {
        const std::optional<std::string> path = pathOf(name);
        if (!path) return nullptr;
        // Emptied only once it is known to be a regular file.
        int fd = openPath(*path, O_WRONLY | O_CREAT | O_NOFOLLOW);
        if (fd < 0 && errno == ELOOP) {
            struct stat info;
            if (::lstat(path->c_str(), &info) == 0 && S_ISLNK(info.st_mode) &&
                ::unlink(path->c_str()) == 0) {
                fd = openPath(*path, O_WRONLY | O_CREAT | O_NOFOLLOW);
            }
        }
        if (fd < 0) return nullptr;
        if (::ftruncate(fd, 0) != 0) {
            ::close(fd);
            return nullptr;
        }
        return adopt<PosixWritableFile>(fd);
    }

    std::unique_ptr<WritableFile> createNew(std::wstring_view name) override {
        const int fd = openNamed(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW);
        if (fd < 0) return nullptr;
        return adopt<PosixWritableFile>(fd);
    }

    bool replace(std::wstring_view from, std::wstring_view to) override {
        const std::optional<std::string> source = pathOf(from);
        const std::optional<std::string> target = pathOf(to);
        return source && target && ::rename(source->c_str(), target->c_str()) == 0;
    }

    bool remove(std::wstring_view name) override {
        const std::optional<std::string> path = pathOf(name);
        return path && ::unlink(path->c_str()) == 0;
    }

    Reuse emptyForReuse(std::wstring_view name, std::wstring_view spare,
                        std::wstring_view empty) noexcept override {
        Reuse reuse;
        std::optional<std::string> sparePath;
        try {
            const std::optional<std::string> path = pathOf(name);
            const std::optional<std::string> emptyPath = pathOf(empty);
            sparePath = pathOf(spare);
            if (!path || !sparePath || !emptyPath) return reuse;
            const auto [fd, emptied] = reuseEmptied(*path, *sparePath, *emptyPath);
            reuse.emptied = emptied;
            if (fd >= 0) reuse.file = adopt<PosixWritableFile>(fd, true);
        } catch (...) {
            // Out of memory for the file object: the moved file goes.
            if (reuse.emptied && sparePath) ::unlink(sparePath->c_str());
        }
        return reuse;
    }
};

}  // namespace

std::uint32_t processId() { return static_cast<std::uint32_t>(::getpid()); }

FileSystem& platformFileSystem() {
    static PosixFileSystem instance;
    return instance;
}

}  // namespace vt::platform
