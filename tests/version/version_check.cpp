// Reads the version resource of a Windows module with the system's own
// calls, as the file's properties and an installer read it, and compares
// it with the version the build was given:
//   vt_version_check MODULE VERSION ORIGINAL-FILE-NAME
// VERSION is major.minor.patch; the fixed part must hold major, minor,
// patch and 0 for the file and the product. Prints each difference and
// exits with 1 when there is one, 2 when the module has no resource.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::wstring wide(const char* text) {
    std::wstring out;
    while (*text) out.push_back(static_cast<unsigned char>(*text++));
    return out;
}

std::string narrow(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) out.push_back(c < 128 ? static_cast<char>(c) : '?');
    return out;
}

std::string numbers(DWORD high, DWORD low) {
    return std::to_string(HIWORD(high)) + "." + std::to_string(LOWORD(high)) + "." +
           std::to_string(HIWORD(low)) + "." + std::to_string(LOWORD(low));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: vt_version_check MODULE VERSION ORIGINAL-FILE-NAME\n", stderr);
        return 2;
    }
    const std::wstring module = wide(argv[1]);
    const std::string version = argv[2];
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(module.c_str(), &ignored);
    std::string block(size, '\0');
    if (size == 0 || !GetFileVersionInfoW(module.c_str(), 0, size, block.data())) {
        std::printf("%s: no version resource (error %lu)\n", argv[1], GetLastError());
        return 2;
    }

    int faults = 0;
    auto differs = [&](const char* what, const std::string& found, const std::string& expected) {
        if (found == expected) return;
        std::printf("%s: %s \"%s\", not \"%s\"\n", argv[1], what, found.c_str(), expected.c_str());
        ++faults;
    };

    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), L"\\", &value, &length) ||
        length < sizeof(VS_FIXEDFILEINFO)) {
        std::printf("%s: no fixed file information\n", argv[1]);
        return 2;
    }
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    differs("signature", std::to_string(fixed->dwSignature), std::to_string(0xFEEF04BDu));
    differs("FILEVERSION", numbers(fixed->dwFileVersionMS, fixed->dwFileVersionLS), version + ".0");
    differs("PRODUCTVERSION", numbers(fixed->dwProductVersionMS, fixed->dwProductVersionLS),
            version + ".0");

    // The strings of the resource's first translation.
    if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &value, &length) ||
        length < 4) {
        std::printf("%s: no translation table\n", argv[1]);
        return 2;
    }
    const auto* translation = static_cast<const WORD*>(value);
    wchar_t prefix[64];
    swprintf(prefix, 64, L"\\StringFileInfo\\%04x%04x\\", translation[0], translation[1]);
    auto text = [&](const wchar_t* name) {
        const std::wstring path = prefix + std::wstring(name);
        void* found = nullptr;
        UINT count = 0;
        if (!VerQueryValueW(block.data(), path.c_str(), &found, &count) || count == 0)
            return std::string("(none)");
        return narrow(static_cast<const wchar_t*>(found));
    };
    differs("FileVersion", text(L"FileVersion"), version);
    differs("ProductVersion", text(L"ProductVersion"), version);
    differs("ProductName", text(L"ProductName"), "Vektoma native core");
    differs("OriginalFilename", text(L"OriginalFilename"), argv[3]);
    if (text(L"FileDescription") == "(none)") {
        std::printf("%s: no FileDescription\n", argv[1]);
        ++faults;
    }
    if (faults == 0)
        std::printf("%s: version %s, %s\n", argv[1], version.c_str(),
                    text(L"FileDescription").c_str());
    return faults == 0 ? 0 : 1;
}
