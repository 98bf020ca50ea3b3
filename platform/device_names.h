// The names Windows gives its devices, in every folder.
#pragma once

#include <string_view>

namespace vt::platform {

// Whether Windows takes the file name |part| (one name, without
// separators) for a device: its text before the first dot, without the
// spaces that end it, is CON, PRN, AUX, NUL, COM1 to COM9 or LPT1 to LPT9,
// in any case.
bool isDeviceName(std::wstring_view part);

}  // namespace vt::platform
