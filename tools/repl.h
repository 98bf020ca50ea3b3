// Reading Lisp forms from standard input, a whole form at a time.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "simhost/simhost.h"
#include "tools/output.h"

namespace vt::tools {

// Follows text as it arrives, a line at a time, and tells whether the text
// so far holds at least one form with every list, string and block comment
// in it closed and no quote still waiting for its form (or a stray closing
// parenthesis makes further lines pointless). It keeps the reader's rules:
// a ';' comment ends at a LF or a CR, ";|" opens a comment that "|;"
// closes, a quote takes the next form after blanks and comments. Each
// character is looked at once, however many lines a form takes.
class FormScanner {
  public:
    void add(std::wstring_view text);
    bool complete() const;
    void clear() { *this = FormScanner{}; }

  private:
    enum class In { Code, Semicolon, LineComment, BlockComment, BlockCommentBar, String, Escape };
    In in_ = In::Code;
    long depth_ = 0;
    bool content_ = false;
    bool stray_ = false;
    bool quoting_ = false;  // a quote waits for its form
};

// Writes the print form of |value| as a line of |out|. False, with |error|
// set and nothing written, when there is not memory enough to print it (a
// value that shares its lists can print far larger than it is).
bool printValue(Output& out, const sim::ValuePtr& value, std::wstring* error);

// Reads forms from |in| until its end and evaluates them, printing each
// value. With |interactive| a prompt is shown and an error does not end the
// session. Returns false when a Lisp error occurred.
bool runForms(std::FILE* in, bool interactive, sim::Host& host, Output& out);

}  // namespace vt::tools
