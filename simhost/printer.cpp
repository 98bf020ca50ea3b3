// The printed forms of Lisp values.
#include <charconv>
#include <cmath>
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

// Lists are walked with a stack of their own: a value nested deeper than
// any thread's stack prints all the same.
void printInto(std::wstring& out, const ValuePtr& v, bool quoted) {
    struct Open {
        const Value* list;
        std::size_t next;
    };
    std::vector<Open> open;
    const ValuePtr* at = &v;
    for (;;) {
        if (!isNil(*at) && (*at)->kind == Value::Kind::List) {
            out += L'(';
            open.push_back({at->get(), 0});
        } else {
            printAtom(out, *at, quoted);
        }
        for (;;) {
            if (open.empty()) return;
            Open& top = open.back();
            if (top.next < top.list->items.size()) {
                if (top.next > 0) out += L' ';
                at = &top.list->items[top.next++];
                break;
            }
            out += L')';
            open.pop_back();
        }
    }
}

}  // namespace

std::wstring print(const ValuePtr& v) {
    std::wstring out;
    printInto(out, v, true);
    return out;
}

std::wstring display(const ValuePtr& v) {
    std::wstring out;
    printInto(out, v, false);
    return out;
}

}  // namespace vt::sim
