// The file system of a POSIX machine: names mapped by nativePath, plain
// descriptors, no locks (so every file is shared with other programs).
// Every opening is non-blocking, so that a FIFO or a device is refused by
// its type instead of holding the caller.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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
    std::optional<std::string> path = nativePath(name);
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
    explicit PosixWritableFile(int fd) : fd_(fd) {}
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
    bool failed_ = false;
};

// Takes the descriptor into a file object; closes it if that cannot be
// allocated.
template <typename File>
std::unique_ptr<File> adopt(int fd) {
    try {
        return std::make_unique<File>(fd);
    } catch (...) {
        ::close(fd);
        throw;
    }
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
};

}  // namespace

std::uint32_t processId() { return static_cast<std::uint32_t>(::getpid()); }

FileSystem& platformFileSystem() {
    static PosixFileSystem instance;
    return instance;
}

}  // namespace vt::platform
