// What the stand-ins of the host and its runtime, built for Microsoft's C++
// ABI without any library of a compiler or of the system, take from the
// system (kernel32.dll, declared here as the system declares it) and define
// for themselves: the heap behind new and delete, and the few functions the
// compiler may call on its own.
#pragma once

#include <stddef.h>
#include <stdint.h>

typedef void* HANDLE;
struct HINSTANCE__;
typedef HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;
typedef unsigned long DWORD;

#define VT_WINAPI extern "C" __declspec(dllimport) __stdcall

VT_WINAPI int CloseHandle(HANDLE handle);
VT_WINAPI HANDLE CreateFileW(const wchar_t* name, DWORD access, DWORD share, void* security,
                             DWORD disposition, DWORD attributes, HANDLE model);
VT_WINAPI __attribute__((noreturn)) void ExitProcess(unsigned code);
VT_WINAPI DWORD GetModuleFileNameW(HMODULE module, wchar_t* name, DWORD size);
VT_WINAPI HMODULE GetModuleHandleW(const wchar_t* name);
VT_WINAPI void* GetProcAddress(HMODULE module, const char* name);
VT_WINAPI HANDLE GetProcessHeap();
VT_WINAPI void* HeapAlloc(HANDLE heap, DWORD flags, size_t bytes);
VT_WINAPI int HeapFree(HANDLE heap, DWORD flags, void* block);
VT_WINAPI HMODULE LoadLibraryW(const wchar_t* name);

constexpr DWORD kGenericRead = 0x80000000u;
constexpr DWORD kShareRead = 1;
constexpr DWORD kOpenExisting = 3;
#define VT_INVALID_HANDLE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))

inline void* operator new(size_t, void* place) noexcept { return place; }

namespace vt::standin {

inline bool sameText(const wchar_t* a, const wchar_t* b) {
    while (*a != 0 && *a == *b) ++a, ++b;
    return *a == *b;
}

inline bool endsWith(const wchar_t* text, const wchar_t* tail) {
    size_t n = 0, m = 0;
    while (text[n] != 0) ++n;
    while (tail[m] != 0) ++m;
    return n >= m && sameText(text + n - m, tail);
}

}  // namespace vt::standin
