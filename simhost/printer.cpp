// The printed forms of Lisp values.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <new>
#include <unordered_map>
#include <vector>

#include "simhost/internal.h"

namespace vt::sim {
namespace {

// Thrown by the sink of printPieces when the writer answers false. As a type of its own it unwinds
// the whole walk and is still told apart from a Lisp error or a lack of memory.
struct Stop {};

std::wstring printReal(double v) {
    // Infinities and NaN are handled first, since to_chars would write them as words without a
    // point, to which the last step would add ".0".
    if (std::isnan(v)) return L"1.#IND";
    if (std::isinf(v)) return v < 0 ? L"-1.#INF" : L"1.#INF";
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    std::string text(buffer, ec == std::errc() ? end : buffer);
    // to_chars writes 1.0 as "1", which would read back as an integer, so it becomes "1.0";
    // "1e+100" already has its exponent and stays.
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

// Print forms, without recursion, to a string or piece by piece.
class Printer {
  public:
    // |limit|: stop once the text is longer (for a text that is cut).
    Printer(bool quoted, std::size_t limit = std::wstring::npos) : quoted_(quoted), limit_(limit) {}
    Printer(bool quoted, const PieceSink& sink) : quoted_(quoted), sink_(&sink) {
        out_.reserve(kPiece);
    }

    void atom(const ValuePtr& v) {
        // Without a sink the atom is added whole, even past the limit. isNil is asked first
        // because v may be null.
        if (isNil(v) || v->kind != Value::Kind::Str || !sink_) {
            printAtom(out_, v, quoted_);
            return;
        }
        // A string is written in pieces, however long it is.
        std::wstring_view text = v->text;
        if (quoted_) add(L"\"");
        while (!text.empty()) {
            std::size_t plain = quoted_ ? text.find_first_of(L"\"\\") : std::wstring_view::npos;
            add(text.substr(0, plain));
            if (plain == std::wstring_view::npos) break;
            out_ += L'\\';
            out_ += text[plain];
            text.remove_prefix(plain + 1);
        }
        if (quoted_) add(L"\"");
    }
    void open() { out_ += L'('; }
    void between() {
        out_ += L' ';
        if (sink_ && out_.size() >= kPiece) flush();
    }
    void close() { out_ += L')'; }
    // The test is strict, so that a text stopped at a limit of 60 has at least 61 characters and
    // cut() can see that something is missing.
    bool done() const { return out_.size() > limit_; }

    // Needs a sink; the callers see to that. Ctrl-C is looked at before each piece is handed over,
    // so printing to a plain string is not cancelled from here.
    void flush() {
        if (out_.empty()) return;
        if (cancelRequested()) lispError(kCancelled);
        (*sink_)(out_);
        out_.clear();
    }
    std::wstring& text() { return out_; }

  private:
    static constexpr std::size_t kPiece = 8192;

    void add(std::wstring_view text) {
        while (!text.empty()) {
            // Fills the piece up to kPiece: with 8190 characters waiting and 10 to add, it takes
            // 2, flushes, then takes the other 8. When escapes have already filled the piece, take
            // is 0 and the flush makes the room, so the loop still advances.
            std::size_t take =
                std::min(kPiece > out_.size() ? kPiece - out_.size() : 0, text.size());
            // A surrogate pair stays in one piece, so that each piece converts alone.
            if (take > 0 && take < text.size() && text[take - 1] >= 0xD800 &&
                text[take - 1] <= 0xDBFF)
                ++take;
            out_ += text.substr(0, take);
            text.remove_prefix(take);
            if (out_.size() >= kPiece) flush();
        }
    }

    bool quoted_;
    std::size_t limit_ = std::wstring::npos;
    const PieceSink* sink_ = nullptr;
    std::wstring out_;
};

constexpr std::size_t kShown = 60;
constexpr std::uint64_t kSaturated = std::numeric_limits<std::uint64_t>::max();

// Stays at the maximum instead of wrapping round, as a wrapped sum could make a huge value look
// small enough to print.
std::uint64_t add(std::uint64_t a, std::uint64_t b) {
    return a > kSaturated - b ? kSaturated : a + b;
}

// Must agree with what printAtom writes, or the limit is tested against a wrong length. A string
// is counted without being built: a"b quoted is 3 characters, 2 quotes and 1 backslash, so 6.
std::uint64_t atomLength(const ValuePtr& v, bool quoted) {
    if (isNil(v) || v->kind != Value::Kind::Str) {
        std::wstring text;
        printAtom(text, v, quoted);
        return text.size();
    }
    std::uint64_t length = v->text.size();
    if (quoted) {
        length += 2;
        for (wchar_t c : v->text) length += c == L'"' || c == L'\\';
    }
    return length;
}

// The weight of |root| in units: each atom |atomUnits(atom)|, each list
// |listUnits| and |betweenUnits| between two of its elements. A part that
// is shared is weighed once, so that a value of lists that share their
// elements is weighed in time of its own size, however large it prints.
// Stops early once the weight is over |limit|.
template <class AtomUnits>
std::uint64_t weigh(const ValuePtr& root, AtomUnits atomUnits, std::uint64_t listUnits,
                    std::uint64_t betweenUnits, std::uint64_t limit) {
    // One list being weighed: the index of its next element and the weight gathered so far. These
    // entries take the place of recursion.
    struct Open {
        const ValuePtr* list;
        std::size_t next;
        std::uint64_t sum;
    };
    std::unordered_map<const Value*, std::uint64_t> shared;
    std::vector<Open> open;
    const ValuePtr* at = &root;
    for (;;) {
        std::uint64_t weight = 0;
        bool complete = true;
        // A part with a single owner can be reached again only through a shared list above it,
        // whose weight is already noted, so it needs no entry of its own.
        const bool isShared = at->use_count() > 1;
        if (auto known = isShared ? shared.find(at->get()) : shared.end(); known != shared.end()) {
            weight = known->second;
        } else if (!isNil(*at) && (*at)->kind == Value::Kind::List) {
            open.push_back({at, 0, listUnits});
            complete = false;
        } else {
            weight = atomUnits(*at);
            if (isShared) shared.emplace(at->get(), weight);
        }
        for (;;) {
            if (complete) {
                if (open.empty()) return weight;
                open.back().sum = add(open.back().sum, weight);
                // The sum returned here is that of an unfinished list, so a result over limit says
                // only that the limit is passed, not by how much.
                if (open.back().sum > limit) return open.back().sum;
            }
            Open& top = open.back();
            const std::vector<ValuePtr>& items = (*top.list)->items;
            if (top.next < items.size()) {
                if (top.next > 0) top.sum = add(top.sum, betweenUnits);
                at = &items[top.next++];
                break;
            }
            // The finished list's weight goes to its parent on the next turn. With the weights of
            // printedLength, (1) is 2 + 1 = 3, and a list holding that same list twice is 2 + 3 +
            // 1 + 3 = 9, the second 3 coming from the map.
            weight = top.sum;
            if (top.list->use_count() > 1) shared.emplace(top.list->get(), weight);
            open.pop_back();
            complete = true;
        }
    }
}

}  // namespace

std::uint64_t printedLength(const ValuePtr& v, bool quoted, std::uint64_t limit) {
    return weigh(
        v, [quoted](const ValuePtr& atom) { return atomLength(atom, quoted); }, 2, 1, limit);
}

// Counts the buffers toResbuf would make: a list costs its RTLB and RTLE, an atom one. (1 (2))
// gives 2 + 1 + 2 + 1 = 6.
std::uint64_t bufferCount(const ValuePtr& v, std::uint64_t limit) {
    return weigh(
        v, [](const ValuePtr&) { return std::uint64_t{1}; }, 2, 0, limit);
}

void printTo(const ValuePtr& v, bool quoted, const PieceSink& sink) {
    if (printedLength(v, quoted, kPrintLimit) > kPrintLimit) lispError(kTooLargeToPrint);
    Printer printer(quoted, sink);
    walk(v, printer);
    // What is still waiting after the last element goes out here; without it a short value would
    // never reach the sink.
    printer.flush();
}

std::wstring printedDetail(const ValuePtr& v) {
    if (printedLength(v, true, kPrintLimit) > kPrintLimit) return L"<too large to print>";
    return print(v);
}

// Does not measure first, unlike printTo. tryPrint and printedDetail check kPrintLimit before they
// call it, since shared lists can print far larger than they are.
std::wstring print(const ValuePtr& v) {
    Printer printer(true);
    walk(v, printer);
    return std::move(printer.text());
}

bool tryPrint(const ValuePtr& v, std::wstring* out) noexcept {
    try {
        if (printedLength(v, true, kPrintLimit) > kPrintLimit) return false;
        *out = print(v);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

PrintOutcome printPieces(const ValuePtr& v, bool quoted, PieceWriter write,
                         void* context) noexcept {
    try {
        const PieceSink sink = [&](std::wstring_view piece) {
            if (!write(context, piece)) throw Stop{};
        };
        printTo(v, quoted, sink);
        return PrintOutcome::Printed;
    } catch (const Stop&) {
        return PrintOutcome::Stopped;
    } catch (const LispError& e) {
        return e.message == kTooLargeToPrint ? PrintOutcome::TooLarge : PrintOutcome::Cancelled;
    } catch (...) {
        return PrintOutcome::OutOfMemory;
    }
}

std::wstring display(const ValuePtr& v) {
    Printer printer(false);
    walk(v, printer);
    return std::move(printer.text());
}

std::wstring cut(std::wstring_view text) {
    if (text.size() <= kShown) return std::wstring(text);
    return std::wstring(text.substr(0, kShown)) + L"...";
}

// Stops the walk soon after 60 characters, so a large list is not printed in full only to be cut.
// A form of 60 characters is shown whole; one of 61 becomes its first 60 and three dots.
std::wstring shownValue(const ValuePtr& v) {
    Printer printer(true, kShown);
    walk(v, printer);
    return cut(printer.text());
}

}  // namespace vt::sim
