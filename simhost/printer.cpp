// The printed forms of Lisp values.
#include <charconv>
#include <cmath>
#include <new>
#include <vector>

#include "simhost/internal.h"

namespace vt::sim {
namespace {

std::wstring printReal(double v) {
    if (std::isnan(v)) return L"1.#IND";
    if (std::isinf(v)) return v < 0 ? L"-1.#INF" : L"1.#INF";
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    std::string text(buffer, ec == std::errc() ? end : buffer);
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return std::wstring(text.begin(), text.end());
}

void printAtom(std::wstring& out, const ValuePtr& v, bool quoted) {
    if (isNil(v)) {
        out += L"nil";
        return;
    }
    switch (v->kind) {
        case Value::Kind::T:
            out += L"T";
            break;
        case Value::Kind::Int:
            out += std::to_wstring(v->integer);
            break;
        case Value::Kind::Real:
            out += printReal(v->real);
            break;
        case Value::Kind::Str:
            if (!quoted) {
                out += v->text;
                break;
            }
            out += L'"';
            for (wchar_t c : v->text) {
                if (c == L'"' || c == L'\\') out += L'\\';
                out += c;
            }
            out += L'"';
            break;
        case Value::Kind::Sym:
            out += v->text;
            break;
        case Value::Kind::Function:
            out += L"#<USUBR " + v->text + L">";
            break;
        case Value::Kind::External:
            out += L"#<EXRXSUBR " + v->text + L">";
            break;
        case Value::Kind::List:
        case Value::Kind::Nil:
            break;
    }
}

struct Printer {
    std::wstring& out;
    bool quoted;
    std::size_t limit = std::wstring::npos;  // stop once the text is longer

    void atom(const ValuePtr& v) { printAtom(out, v, quoted); }
    void open() { out += L'('; }
    void between() { out += L' '; }
    void close() { out += L')'; }
    bool done() const { return out.size() > limit; }
};

constexpr std::size_t kShown = 60;

}  // namespace

std::wstring print(const ValuePtr& v) {
    std::wstring out;
    Printer printer{out, true};
    walk(v, printer);
    return out;
}

bool tryPrint(const ValuePtr& v, std::wstring* out) noexcept {
    try {
        *out = print(v);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

std::wstring display(const ValuePtr& v) {
    std::wstring out;
    Printer printer{out, false};
    walk(v, printer);
    return out;
}

std::wstring cut(std::wstring_view text) {
    if (text.size() <= kShown) return std::wstring(text);
    return std::wstring(text.substr(0, kShown)) + L"...";
}

std::wstring shownValue(const ValuePtr& v) {
    std::wstring out;
    Printer printer{out, true, kShown};
    walk(v, printer);
    return cut(out);
}

}  // namespace vt::sim
