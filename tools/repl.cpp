/*
 * Reads Lisp text line by line, gathers lines until FormScanner finds the forms closed, has the
 * host evaluate them and prints the value. runForms drives the loop: readLine delivers a line, the
 * end or an interrupt, and the text gathers in pending. The scanner's state belongs to exactly
 * that text, so pending and scanner must be cleared together. Values go through Output, while
 * prompts go straight to stdout and errors to stderr; an open output line is therefore ended
 * first.
 */
#include "tools/repl.h"

#include <new>
#include <string>

#include "platform/path.h"
#include "tools/system.h"

namespace vt::tools {

namespace {

bool isBlank(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'\f' || c == L'\v';
}

}  // namespace

// A state machine whose state outlasts the call, so a string or comment may run over several
// lines. The comment and string states consume their characters; only Code counts parentheses and
// content.
void FormScanner::add(std::wstring_view text) {
    for (const wchar_t c : text) {
        switch (in_) {
            case In::Semicolon:
                // The character after ';' decides: ";|" opens a block comment, but in ";;|" the
                // second ';' has already made it a line comment.
                in_ = c == L'|'                  ? In::BlockComment
                      : c == L'\n' || c == L'\r' ? In::Code
                                                 : In::LineComment;
                continue;
            case In::LineComment:
                if (c == L'\n' || c == L'\r') in_ = In::Code;
                continue;
            case In::BlockComment:
                if (c == L'|') in_ = In::BlockCommentBar;
                continue;
            case In::BlockCommentBar:
                // A further bar keeps this state, so "||;" closes the comment too.
                in_ = c == L';' ? In::Code : c == L'|' ? In::BlockCommentBar : In::BlockComment;
                continue;
            case In::String:
                if (c == L'\\') in_ = In::Escape;
                if (c == L'"') in_ = In::Code;
                continue;
            case In::Escape:
                in_ = In::String;
                continue;
            case In::Code:
                break;
        }
        // Blanks and comments leave quoting_ alone, so a quote at the end of a line still waits
        // for its form on the next.
        if (c == L';' || isBlank(c)) {
            if (c == L';') in_ = In::Semicolon;
            continue;
        }
        content_ = true;
        quoting_ = c == L'\'';
        if (c == L'"') {
            in_ = In::String;
        } else if (c == L'(') {
            ++depth_;
        } else if (c == L')') {
            if (--depth_ < 0) stray_ = true;
        }
    }
}

// A stray ')' wins over everything, since no further line can mend it. A text of comments alone
// has no content and is not complete.
bool FormScanner::complete() const {
    if (stray_) return true;
    const bool open = in_ == In::String || in_ == In::Escape || in_ == In::BlockComment ||
                      in_ == In::BlockCommentBar || quoting_;
    return !open && content_ && depth_ == 0;
}

bool printValue(Output& out, const sim::ValuePtr& value, std::wstring* error) {
    // The host prints without throwing: an exception does not pass from
    // one module of the Windows build to another.
    out.endLine();
    struct Writer {
        Output& out;
        bool failed = false;
        // The host calls this for each piece with the Writer as context. An exception is turned
        // into false here, so none passes back through the host's code.
        static bool piece(void* context, std::wstring_view text) {
            auto* writer = static_cast<Writer*>(context);
            try {
                writer->out.text(text);
                return true;
            } catch (...) {
                writer->failed = true;
                return false;
            }
        }
    } writer{out};
    switch (sim::printPieces(value, true, &Writer::piece, &writer)) {
        case sim::PrintOutcome::Printed:
            out.endLine();
            return true;
        case sim::PrintOutcome::TooLarge:
            *error = sim::kTooLargeToPrint;
            break;
        case sim::PrintOutcome::Cancelled:
            *error = sim::kCancelled;
            break;
        case sim::PrintOutcome::OutOfMemory:
        case sim::PrintOutcome::Stopped:
            *error = sim::kOutOfMemory;
            break;
    }
    return false;
}

namespace {

enum class Read { Line, End, Interrupted };

// The next line of |in| with its line feed; Interrupted when an interrupt
// broke the read off (the part of the line read is dropped).
Read readLine(std::FILE* in, std::string* line) {
    line->clear();
    interruptReads(true);
    // Starting with EOF skips the read loop, so an interrupt that is already pending does not wait
    // for another line.
    int c = sim::Host::cancelRequested() ? EOF : 0;  // an interrupt before the read began
    while (c != EOF && (c = std::fgetc(in)) != EOF) {
        line->push_back(static_cast<char>(c));
        if (c == '\n') break;
    }
    interruptReads(false);
    if (c == EOF && sim::Host::cancelRequested()) {
        // The broken read left the stream's error indicator set; it is cleared so that the stream
        // can be read again.
        std::clearerr(in);
        line->clear();
        return Read::Interrupted;
    }
    // A last line without a line feed still counts as a line; the call after it reports the end.
    return line->empty() ? Read::End : Read::Line;
}

void report(const std::wstring& error) {
    std::fprintf(stderr, "; error: %s\n", platform::toUtf8(error).c_str());
    std::fflush(stderr);
}

}  // namespace

bool runForms(std::FILE* in, bool interactive, sim::Host& host, Output& out) {
    bool clean = true;
    std::wstring pending;
    FormScanner scanner;
    std::string line;
    bool first = true;
    for (;;) {
        if (interactive) {
            out.endLine();
            std::fputs(pending.empty() ? "_$ " : "   ", stdout);
            std::fflush(stdout);
        }
        const Read read = readLine(in, &line);
        if (read == Read::Interrupted) {
            // Ctrl-C at the prompt drops the form begun; elsewhere it ends the input.
            pending.clear();
            scanner.clear();
            if (!interactive) {
                report(sim::kCancelled);
                return false;
            }
            // readLine looks at the request first, so one left standing would interrupt the next
            // read as well.
            sim::Host::clearCancel();
            out.endLine();
            std::fputs("\n", stdout);
            continue;
        }
        const bool more = read == Read::Line;
        if (more) {
            if (first && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);  // as in a file
            first = false;
            // Only the new part goes to the scanner, which has already counted the rest: "(foo"
            // leaves depth 1 and "1)" brings it to 0. Passing the whole text again would count the
            // first parenthesis twice.
            const std::size_t from = pending.size();
            if (pending.empty())
                pending = platform::fromUtf8(line);
            else
                pending += platform::fromUtf8(line);
            // A long line's bytes are not kept beside its text.
            if (line.capacity() > 65536) std::string().swap(line);
            scanner.add(std::wstring_view(pending).substr(from));
        }
        // At the end of input a blank rest is dropped, but an unfinished form still goes to the
        // host, whose result decides whether an error is reported.
        if (!more && pending.find_first_not_of(L" \t\r\n") == std::wstring::npos) break;
        if (more && !scanner.complete()) continue;
        sim::Host::EvalResult result = host.eval(pending);
        pending.clear();
        scanner.clear();
        // A result without a value prints nothing. A value that cannot be printed becomes an error
        // and takes the same path as a failed evaluation.
        if (result.ok && result.value) result.ok = printValue(out, result.value, &result.error);
        if (!result.ok) {
            out.endLine();
            report(result.error);
            clean = false;
            if (!interactive) break;
        }
        if (!more) break;
    }
    if (interactive) {
        out.endLine();
        std::fputs("\n", stdout);  // after the last prompt
    }
    return clean;
}

}  // namespace vt::tools
