// The file system of a Windows machine: names are used as they stand, as
// wide names of the system's own calls, and every file is opened with
// reading, writing and deletion shared with other programs. Where another
// program's handle still conflicts for a moment (a sharing or lock
// violation, or a refused access to a file that is there and may be
// written), the call is tried again after a growing wait, about 2 s in all,
// as careful Windows programs do. A file created new holds a lock on one
// byte far past any text, which removeUnheld looks for.
#include <string>

#include "platform/device_names.h"
#include "platform/fs.h"
#include "platform/winapi/win32.h"

namespace vt::platform {

namespace {

// The largest piece handed to one ReadFile or WriteFile call.
constexpr DWORD kMaxTransfer = DWORD{1} << 30;

// The byte whose lock holds a file created new: 2^62, which no text
// reaches, so that the lock never gets in the way of a read or a write.
constexpr DWORD kHoldOffsetHigh = DWORD{1} << 30;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A name of MAX_PATH characters or more reaches its file only in the form
// \\?\C:\... (\\?\UNC\server\share\... on the network), which the system
// takes as it stands: so it is made a full name first.
std::wstring systemName(std::wstring_view name) {
    std::wstring plain(name);
    const bool verbatim = plain.rfind(L"\\\\?\\", 0) == 0 || plain.rfind(L"\\\\.\\", 0) == 0;
    if (plain.size() < MAX_PATH || verbatim) return plain;
    const DWORD needed = GetFullPathNameW(plain.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return plain;
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(plain.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed) return plain;
    full.resize(length);
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

// A zero inside the name would cut it short and name another file; a
// name that Windows gives a device (COM1.e01) would open the device.
bool plainName(std::wstring_view name) {
    if (name.empty() || name.find(L'\0') != std::wstring_view::npos) return false;
    const std::size_t separator = name.find_last_of(L"\\/");
    return !isDeviceName(separator == std::wstring_view::npos ? name : name.substr(separator + 1));
}

// What stands behind a refused access to |name|: nothing there; a folder
// or a read-only file, refused for good; or a file that another handle
// keeps from us for a moment (also one on its way out, whose attributes
// are refused the same way).
enum class Refusal { absent, forGood, forAMoment };

Refusal refusalOf(const std::wstring& name) {
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return GetLastError() == ERROR_ACCESS_DENIED ? Refusal::forAMoment : Refusal::absent;
    return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0
               ? Refusal::forGood
               : Refusal::forAMoment;
}

// Runs |step| until it succeeds, fails for good, or about 2 s of waits
// have passed: a sharing or lock violation, or a refused access that
// |momentary| (called with no error set) finds to be another handle's, is
// tried again after a wait that doubles from 1 ms up to 100 ms. The last
// error stays the step's.
template <typename Step, typename Momentary>
bool retried(Step step, Momentary momentary) {
    constexpr DWORD kMostWaited = 2000;
    constexpr DWORD kLongestWait = 100;
    DWORD waited = 0;
    for (DWORD wait = 1;; wait = wait * 2 < kLongestWait ? wait * 2 : kLongestWait) {
        if (step()) return true;
        const DWORD error = GetLastError();
        const bool conflict = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
                              (error == ERROR_ACCESS_DENIED && momentary());
        if (!conflict || waited >= kMostWaited) {
            SetLastError(error);
            return false;
        }
        Sleep(wait);
        waited += wait;
    }
}

// The same for a step on the one file |name|.
template <typename Step>
bool retried(Step step, const std::wstring& name) {
    return retried(step, [&] { return refusalOf(name) == Refusal::forAMoment; });
}

HANDLE openNamed(std::wstring_view name, DWORD access, DWORD disposition) {
    if (!plainName(name)) return INVALID_HANDLE_VALUE;
    const std::wstring terminated = systemName(name);
    HANDLE file = INVALID_HANDLE_VALUE;
    retried(
        [&] {
            file = CreateFileW(terminated.c_str(), access, kShareAll, nullptr, disposition,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
            return file != INVALID_HANDLE_VALUE;
        },
        terminated);
    if (file == INVALID_HANDLE_VALUE) return file;
    // Only files on disk: no consoles, pipes or other devices.
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return INVALID_HANDLE_VALUE;
    }
    return file;
}

// Whether |file| is the file that |name| names now.
bool isNamed(HANDLE file, const std::wstring& name) {
    HANDLE named = CreateFileW(name.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (named == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION a;
    BY_HANDLE_FILE_INFORMATION b;
    const bool same = GetFileInformationByHandle(file, &a) &&
                      GetFileInformationByHandle(named, &b) &&
                      a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
                      a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
    CloseHandle(named);
    return same;
}

// Takes the lock that holds a file, at once or not at once.
bool lockHold(HANDLE file) {
    OVERLAPPED at{};
    at.OffsetHigh = kHoldOffsetHigh;
    return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
}

class WindowsReadableFile final : public ReadableFile {
  public:
    explicit WindowsReadableFile(HANDLE file) : file_(file) {}
    ~WindowsReadableFile() override { CloseHandle(file_); }
    WindowsReadableFile(const WindowsReadableFile&) = delete;
    WindowsReadableFile& operator=(const WindowsReadableFile&) = delete;

    std::optional<std::uint64_t> size() override {
        LARGE_INTEGER bytes;
        if (!GetFileSizeEx(file_, &bytes) || bytes.QuadPart < 0) return std::nullopt;
        return static_cast<std::uint64_t>(bytes.QuadPart);
    }

    std::optional<std::size_t> read(char* buffer, std::size_t capacity) override {
        const DWORD part = capacity < kMaxTransfer ? static_cast<DWORD>(capacity) : kMaxTransfer;
        DWORD got = 0;
        if (!ReadFile(file_, buffer, part, &got, nullptr)) return std::nullopt;
        return static_cast<std::size_t>(got);
    }

  private:
    HANDLE file_;
};

class WindowsWritableFile final : public WritableFile {
  public:
    // |held|: the handle holds the file's lock, and stays open after
    // close() until the object goes.
    explicit WindowsWritableFile(HANDLE file, bool held = false) : file_(file), held_(held) {}
    ~WindowsWritableFile() override {
        close();
        if (held_) CloseHandle(file_);
    }
    WindowsWritableFile(const WindowsWritableFile&) = delete;
    WindowsWritableFile& operator=(const WindowsWritableFile&) = delete;

    bool write(std::string_view bytes) override {
        if (closed_) return false;
        while (!bytes.empty()) {
            const DWORD part =
                bytes.size() < kMaxTransfer ? static_cast<DWORD>(bytes.size()) : kMaxTransfer;
            DWORD put = 0;
            if (!WriteFile(file_, bytes.data(), part, &put, nullptr) || put == 0) {
                failed_ = true;
                return false;
            }
            bytes.remove_prefix(put);
        }
        return true;
    }

    bool close() override {
        if (!closed_) {
            closed_ = true;
            if (!held_ && !CloseHandle(file_)) failed_ = true;
        }
        return !failed_;
    }

  private:
    HANDLE file_;
    bool held_;
    bool closed_ = false;
    bool failed_ = false;
};

// Takes the handle into a file object; closes it if that cannot be allocated.
template <typename File, typename... More>
std::unique_ptr<File> adopt(HANDLE file, More... more) {
    try {
        return std::make_unique<File>(file, more...);
    } catch (...) {
        CloseHandle(file);
        throw;
    }
}

class WindowsFileSystem final : public FileSystem {
  public:
    std::unique_ptr<ReadableFile> openForReading(std::wstring_view name) override {
        HANDLE file = openNamed(name, GENERIC_READ, OPEN_EXISTING);
        if (file == INVALID_HANDLE_VALUE) return nullptr;
        return adopt<WindowsReadableFile>(file);
    }

    std::unique_ptr<WritableFile> createForWriting(std::wstring_view name) override {
        HANDLE file = openNamed(name, GENERIC_WRITE, CREATE_ALWAYS);
        if (file == INVALID_HANDLE_VALUE) return nullptr;
        return adopt<WindowsWritableFile>(file);
    }

    std::unique_ptr<WritableFile> createNew(std::wstring_view name) override {
        HANDLE file = openNamed(name, GENERIC_WRITE, CREATE_NEW);
        if (file == INVALID_HANDLE_VALUE) return nullptr;
        // Between the creation and the lock another run's removeUnheld may
        // have taken the file: it must still be the file of that name. Where
        // the volume keeps no locks the file goes unheld, and removeUnheld
        // never takes it either.
        const bool held = lockHold(file);
        if ((!held && GetLastError() == ERROR_LOCK_VIOLATION) ||
            (held && !isNamed(file, systemName(name)))) {
            CloseHandle(file);
            return nullptr;
        }
        return adopt<WindowsWritableFile>(file, true);
    }

    bool replace(std::wstring_view from, std::wstring_view to) override {
        if (!plainName(from) || !plainName(to)) return false;
        const std::wstring source = systemName(from);
        const std::wstring target = systemName(to);
        // A target refused for good is never waited for, whatever the source.
        return retried(
            [&] {
                return MoveFileExW(source.c_str(), target.c_str(),
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
            },
            [&] {
                const Refusal refusal = refusalOf(target);
                return refusal == Refusal::forAMoment ||
                       (refusal == Refusal::absent && refusalOf(source) == Refusal::forAMoment);
            });
    }

    bool remove(std::wstring_view name) override {
        if (!plainName(name)) return false;
        const std::wstring terminated = systemName(name);
        return retried([&] { return DeleteFileW(terminated.c_str()) != 0; }, terminated);
    }

    bool removeUnheld(std::wstring_view name) override {
        if (!plainName(name)) return false;
        const std::wstring terminated = systemName(name);
        HANDLE file = CreateFileW(terminated.c_str(), GENERIC_READ, kShareAll, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return false;
        // The lock is ours while the file goes, so that no run holds it
        // meanwhile; the file is gone once the handle is closed.
        const bool removed = GetFileType(file) == FILE_TYPE_DISK && lockHold(file) &&
                             isNamed(file, terminated) && DeleteFileW(terminated.c_str()) != 0;
        CloseHandle(file);
        return removed;
    }

    std::vector<std::wstring> namesBeside(std::wstring_view name) override {
        std::vector<std::wstring> names;
        if (!plainName(name)) return names;
        const std::size_t cut = name.find_last_of(L"\\/:");
        const std::wstring_view leaf = cut == std::wstring_view::npos ? name : name.substr(cut + 1);
        if (leaf.empty()) return names;
        const std::wstring pattern = systemName(name) + L"*";
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW(pattern.c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) return names;
        try {
            do {
                const std::wstring_view other(found.cFileName);
                if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
                    other.substr(0, leaf.size()) == leaf)
                    names.push_back(std::wstring(name).append(other.substr(leaf.size())));
            } while (FindNextFileW(search, &found));
        } catch (...) {
            FindClose(search);
            throw;
        }
        FindClose(search);
        return names;
    }
};

}  // namespace

std::uint32_t processId() { return static_cast<std::uint32_t>(GetCurrentProcessId()); }

FileSystem& platformFileSystem() {
    static WindowsFileSystem instance;
    return instance;
}

}  // namespace vt::platform
