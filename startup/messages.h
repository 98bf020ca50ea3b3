// The user-visible texts of the start-up.
#pragma once

namespace vt {

// Alert of the load-time start-up and GetVTModules when given arguments.
inline constexpr const wchar_t* kBadArguments = L"Chybn\u00e9 vstupn\u00ed parametry.";
// Alert of sw and the defaults initialisers when given arguments.
inline constexpr const wchar_t* kBadArgumentsGprk = L"Chybn\u00e9 vstupn\u00ed parametry: gprk";
// Command-line message of sw when the installation record cannot be read.
inline constexpr const wchar_t* kRecordUnreadable =
    L"\nNelze na\u010d\u00edst instala\u010dn\u00ed z\u00e1znam z registru: "
    L"HKEY_LOCAL_MACHINE\\Software\\Vektoma\\Bricscad_v10\\Vektoma";

}  // namespace vt
