// The file system of a POSIX machine: names mapped by nativePath through
// the process's drives, plain descriptors, no locks against reading or
// writing (so every file is shared with other programs), and a flock on
// each file created new for as long as its object lives, which is what
// removeUnheld looks for. Every opening is non-blocking, so that a FIFO or
// a device is refused by its type instead of holding the caller; a regular
// file that someone else's lease keeps closed is then opened again the
// plain way, which waits for the lease.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "platform/fs.h"
#include "platform/path.h"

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

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// No terminal opened here becomes the controlling terminal of a host
// process that has none.
int openOnce(const char* path, int flags) {
    int fd;
    do {
        fd = ::open(path, flags | O_CLOEXEC | O_NOCTTY, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

#if defined(__linux__) && defined(O_PATH)
// The regular file at |path|, which someone's lease kept a non-blocking
// opening from, opened with |flags| the plain way, which waits for the
// lease to be given back (at most the system's lease-break time). What is
// opened is the file seen to be regular, by its descriptor, so that nothing
// put in its place meanwhile (a FIFO) can hold the caller.
int openPastLease(const std::string& path, int flags) {
    const int at = openOnce(path.c_str(), O_PATH | (flags & O_NOFOLLOW));
    if (at < 0) return -1;
    struct stat seen;
    int fd = -1;
    if (::fstat(at, &seen) == 0 && S_ISREG(seen.st_mode)) {
        const std::string self = "/proc/self/fd/" + std::to_string(at);
        fd = openOnce(self.c_str(), flags & ~(O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK));
        struct stat opened;
        if (fd >= 0 && (::fstat(fd, &opened) != 0 || !sameFile(seen, opened))) {
            ::close(fd);
            fd = -1;
        }
    }
    ::close(at);
    return fd;
}
#endif

int openPath(const std::string& path, int flags) {
    int fd = openOnce(path.c_str(), flags | O_NONBLOCK);
#if defined(__linux__) && defined(O_PATH)
    // Only a lease refuses a non-blocking opening so, and leases are taken
    // on regular files alone.
    if (fd < 0 && errno == EWOULDBLOCK) fd = openPastLease(path, flags);
#endif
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
    // |hold|: a second descriptor of the file that keeps its flock until
    // the object goes; -1 for none.
    explicit PosixWritableFile(int fd, int hold = -1) : fd_(fd), hold_(hold) {}
    ~PosixWritableFile() override {
        close();
        if (hold_ >= 0) ::close(hold_);
    }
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
        }
        return true;
    }

    bool close() override {
        if (fd_ >= 0) {
            if (::close(fd_) != 0) failed_ = true;
            fd_ = -1;
        }
        return !failed_;
    }

  private:
    int fd_;
    int hold_;
    bool failed_ = false;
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

// Holds the file just created at |path| (by |fd|) with a flock, kept by a
// second descriptor in |hold| (-1 where the file system has no flocks: the
// file is then never removed as unheld either). False when the file is not
// ours to write after all: a removeUnheld of another run, between the
// creation and the flock, holds it or has taken it away.
bool holdCreated(const std::string& path, int fd, int& hold) {
    hold = -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return errno != EWOULDBLOCK && errno != EINTR;
    struct stat created;
    struct stat named;
    if (::fstat(fd, &created) != 0 || ::lstat(path.c_str(), &named) != 0 ||
        !sameFile(created, named))
        return false;
    hold = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    return hold >= 0;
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
        const std::optional<std::string> path = pathOf(name);
        if (!path) return nullptr;
        const int fd = openPath(*path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW);
        if (fd < 0) return nullptr;
        int hold = -1;
        if (!holdCreated(*path, fd, hold)) {
            ::close(fd);
            return nullptr;
        }
        try {
            return std::make_unique<PosixWritableFile>(fd, hold);
        } catch (...) {
            ::close(fd);
            if (hold >= 0) ::close(hold);
            throw;
        }
    }

    bool replace(std::wstring_view from, std::wstring_view to) override {
        const std::optional<std::string> source = pathOf(from);
        const std::optional<std::string> target = pathOf(to);
        if (!source || !target) return false;
        // A file that may not be written, or no file, is refused as Windows
        // refuses it; a symbolic link is replaced itself.
        struct stat info;
        if (::lstat(target->c_str(), &info) == 0 && !S_ISLNK(info.st_mode) &&
            (!S_ISREG(info.st_mode) ||
             ::faccessat(AT_FDCWD, target->c_str(), W_OK, AT_EACCESS) != 0))
            return false;
        return ::rename(source->c_str(), target->c_str()) == 0;
    }

    bool remove(std::wstring_view name) override {
        const std::optional<std::string> path = pathOf(name);
        return path && ::unlink(path->c_str()) == 0;
    }

    bool removeUnheld(std::wstring_view name) override {
        const std::optional<std::string> path = pathOf(name);
        if (!path) return false;
        const int fd = openOnce(path->c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW);
        if (fd < 0) return false;
        // Held while the flock is ours, so that no run holds it meanwhile;
        // and still the file of that name.
        struct stat opened;
        struct stat named;
        const bool removed = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
                             ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                             ::lstat(path->c_str(), &named) == 0 && sameFile(opened, named) &&
                             ::unlink(path->c_str()) == 0;
        ::close(fd);
        return removed;
    }

    std::vector<std::wstring> namesBeside(std::wstring_view name) override {
        std::vector<std::wstring> names;
        const std::optional<std::string> path = pathOf(name);
        if (!path || path->back() == '/') return names;
        const std::size_t slash = path->rfind('/');
        const std::string folder = slash == std::string::npos ? "." : path->substr(0, slash + 1);
        const std::string leaf = slash == std::string::npos ? *path : path->substr(slash + 1);
        DIR* dir = ::opendir(folder.c_str());
        if (dir == nullptr) return names;
        try {
            while (const dirent* entry = ::readdir(dir)) {
                const std::string_view found(entry->d_name);
                if (found.size() >= leaf.size() && found.compare(0, leaf.size(), leaf) == 0)
                    names.push_back(std::wstring(name) + fromUtf8(found.substr(leaf.size())));
            }
        } catch (...) {
            ::closedir(dir);
            throw;
        }
        ::closedir(dir);
        return names;
    }
};

}  // namespace

std::uint32_t processId() { return static_cast<std::uint32_t>(::getpid()); }

FileSystem& platformFileSystem() {
    static PosixFileSystem instance;
    return instance;
}

}  // namespace vt::platform
