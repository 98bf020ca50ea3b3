// The file system of a Windows machine: names are used as they stand, as
// wide names of the system's own calls, and every file is opened with
// reading and writing shared with other programs.
#include <string>

#include "platform/fs.h"
#include "platform/winapi/win32.h"

namespace vt::platform {

namespace {

// The largest piece handed to one ReadFile or WriteFile call.
constexpr DWORD kMaxTransfer = DWORD{1} << 30;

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

// A zero inside the name would cut it short and name another file.
bool plainName(std::wstring_view name) {
    return !name.empty() && name.find(L'\0') == std::wstring_view::npos;
}

HANDLE openNamed(std::wstring_view name, DWORD access, DWORD disposition) {
    if (!plainName(name)) return INVALID_HANDLE_VALUE;
    const std::wstring terminated = systemName(name);
    HANDLE file = CreateFileW(terminated.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return file;
    // Only files on disk: no consoles, pipes or other devices.
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return INVALID_HANDLE_VALUE;
    }
    return file;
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
    explicit WindowsWritableFile(HANDLE file) : file_(file) {}
    ~WindowsWritableFile() override { close(); }
    WindowsWritableFile(const WindowsWritableFile&) = delete;
    WindowsWritableFile& operator=(const WindowsWritableFile&) = delete;

    bool write(std::string_view bytes) override {
        if (file_ == INVALID_HANDLE_VALUE) return false;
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
        if (file_ != INVALID_HANDLE_VALUE) {
            if (!CloseHandle(file_)) failed_ = true;
            file_ = INVALID_HANDLE_VALUE;
        }
        return !failed_;
    }

  private:
    HANDLE file_;
    bool failed_ = false;
};

// Takes the handle into a file object; closes it if that cannot be allocated.
template <typename File>
std::unique_ptr<File> adopt(HANDLE file) {
    try {
        return std::make_unique<File>(file);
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
        return adopt<WindowsWritableFile>(file);
    }

    bool replace(std::wstring_view from, std::wstring_view to) override {
        if (!plainName(from) || !plainName(to)) return false;
        const std::wstring source = systemName(from);
        const std::wstring target = systemName(to);
        return MoveFileExW(source.c_str(), target.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    }

    bool remove(std::wstring_view name) override {
        if (!plainName(name)) return false;
        return DeleteFileW(systemName(name).c_str()) != 0;
    }

    // Not done here: a second name for a file that another program has open
    // without sharing its deletion could not be removed again.
    Reuse emptyForReuse(std::wstring_view, std::wstring_view, std::wstring_view) noexcept override {
        return {};
    }
};

}  // namespace

std::uint32_t processId() { return static_cast<std::uint32_t>(GetCurrentProcessId()); }

FileSystem& platformFileSystem() {
    static WindowsFileSystem instance;
    return instance;
}

}  // namespace vt::platform
