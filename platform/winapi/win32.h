// The Windows calls the library makes, under their Windows names and
// signatures. On Windows this is <windows.h> itself; elsewhere the stand-in
// process (the simulated host) provides them with the same contract:
//
// RegOpenKeyExW: ERROR_SUCCESS and *result set, or ERROR_FILE_NOT_FOUND for a
//   missing key. Keys and value names compare case-insensitively.
// RegQueryValueExW: *size states the buffer in bytes. ERROR_SUCCESS with the
//   data (a string's terminator included, if it was stored with one) and
//   *size set to the bytes of the data; Windows may also end a string that
//   was stored without a terminator with one in the room after it, without
//   counting it. ERROR_MORE_DATA when the data does not fit (nothing
//   written, *size set to the bytes needed); ERROR_FILE_NOT_FOUND for a
//   missing value. A null data pointer only asks for the size. *type, when
//   given, receives the stored type.
// RegCloseKey: ERROR_SUCCESS, or ERROR_INVALID_HANDLE.
// GetModuleFileNameW: the full path of the module's file, terminated;
//   returns the characters before the terminator, 0 on failure. A path that
//   does not fit is cut to the buffer and the call returns |size|; Windows
//   XP and Wine then write no terminator, later Windows and the stand-in
//   end the cut name with one at size - 1. A caller terminates it itself.
#pragma once

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <cstdint>

#include "platform/api.h"

struct HINSTANCE__;
typedef HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;
struct HKEY__;
typedef HKEY__* HKEY;
typedef HKEY* PHKEY;
typedef std::uint32_t DWORD;
typedef DWORD* LPDWORD;
typedef std::int32_t LONG;
typedef std::uint8_t BYTE;
typedef BYTE* LPBYTE;
typedef DWORD REGSAM;
typedef wchar_t WCHAR;
typedef const WCHAR* LPCWSTR;
typedef WCHAR* LPWSTR;

#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002u)))

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_MORE_DATA = 234;
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;

extern "C" {
VT_HOST_API LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access,
                               PHKEY result);
VT_HOST_API LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type,
                                  LPBYTE data, LPDWORD size);
VT_HOST_API LONG RegCloseKey(HKEY key);
VT_HOST_API DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);
}
#endif
