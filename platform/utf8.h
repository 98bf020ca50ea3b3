// UTF-8 and the library's wide text (UTF-16 on Windows, UTF-32 on Linux),
// for names and texts that cross into byte-oriented interfaces.
#pragma once

#include <string>
#include <string_view>

namespace vt::platform {

// UTF-8 encoding of wide text; code points that are not valid become '?'.
std::string toUtf8(std::wstring_view text);
// Wide text from UTF-8; bytes that do not form valid UTF-8 are taken as
// single characters U+0080..U+00FF.
std::wstring fromUtf8(std::string_view text);

}  // namespace vt::platform
