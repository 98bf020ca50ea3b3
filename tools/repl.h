// Reading Lisp forms from standard input, a whole form at a time.
#pragma once

#include <cstdio>
#include <string_view>

#include "simhost/simhost.h"
#include "tools/output.h"

namespace vt::tools {

// True when |text| holds at least one form and every list and string in it
// is closed (or a stray closing parenthesis makes further lines pointless).
bool formsComplete(std::wstring_view text);

// Reads forms from |in| until its end and evaluates them, printing each
// value. With |interactive| a prompt is shown and an error does not end the
// session. Returns false when a Lisp error occurred.
bool runForms(std::FILE* in, bool interactive, sim::Host& host, Output& out);

}  // namespace vt::tools
