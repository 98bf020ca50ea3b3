#include "tools/repl.h"

#include <string>

#include "platform/path.h"

namespace vt::tools {

bool formsComplete(std::wstring_view text) {
    int depth = 0;
    bool content = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c == L';') {
            if (i + 1 < text.size() && text[i + 1] == L'|') {
                std::size_t close = text.find(L"|;", i + 2);
                if (close == std::wstring_view::npos) return false;
                i = close + 1;
            } else {
                while (i < text.size() && text[i] != L'\n') ++i;
            }
        } else if (c == L'"') {
            content = true;
            for (++i; i < text.size() && text[i] != L'"'; ++i)
                if (text[i] == L'\\') ++i;
            if (i >= text.size()) return false;
        } else if (c == L'(') {
            content = true;
            ++depth;
        } else if (c == L')') {
            content = true;
            if (--depth < 0) return true;
        } else if (c != L' ' && c != L'\t' && c != L'\n' && c != L'\r') {
            content = true;
        }
    }
    return content && depth == 0;
}

namespace {

bool readLine(std::FILE* in, std::string* line) {
    line->clear();
    int c = 0;
    while ((c = std::fgetc(in)) != EOF) {
        line->push_back(static_cast<char>(c));
        if (c == '\n') break;
    }
    return !line->empty();
}

void report(const std::wstring& error) {
    std::fprintf(stderr, "; error: %s\n", platform::toUtf8(error).c_str());
    std::fflush(stderr);
}

}  // namespace

bool runForms(std::FILE* in, bool interactive, sim::Host& host, Output& out) {
    bool clean = true;
    std::wstring pending;
    std::string line;
    for (;;) {
        if (interactive) {
            out.endLine();
            std::fputs(pending.empty() ? "_$ " : "   ", stdout);
            std::fflush(stdout);
        }
        const bool more = readLine(in, &line);
        if (more) pending += platform::fromUtf8(line);
        if (!more && pending.find_first_not_of(L" \t\r\n") == std::wstring::npos) break;
        if (more && !formsComplete(pending)) continue;
        sim::Host::EvalResult result = host.eval(pending);
        pending.clear();
        if (!result.ok) {
            out.endLine();
            report(result.error);
            clean = false;
            if (!interactive) break;
        } else if (result.value) {
            out.line(sim::print(result.value));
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
