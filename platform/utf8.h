// UTF-8 and the library's wide text (UTF-16 on Windows, UTF-32 on Linux),
// for names and texts that cross into byte-oriented interfaces.
#pragma once

#include <string>
#include <string_view>

namespace vt::platform {

// UTF-8 encoding of wide text. A high surrogate followed by a low one is
// one character (on Linux too, where wide text seldom holds them); a
// surrogate without its partner, and on Linux a unit above U+10FFFF,
// becomes U+FFFD, as the system's own conversion writes it.
std::string toUtf8(std::wstring_view text);
// Wide text from UTF-8: a character beyond U+FFFF becomes a surrogate pair
// on Windows and one unit on Linux. Bytes that do not form valid UTF-8 are
// taken as single characters U+0080..U+00FF.
std::wstring fromUtf8(std::string_view text);

}  // namespace vt::platform
