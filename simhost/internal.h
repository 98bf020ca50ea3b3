// Inside the simulated host: the state behind the sds_ functions, the
// result buffer allocator and the interpreter's entry points.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "simhost/simhost.h"

namespace vt::sim {

// A Lisp error; it never leaves the host.
struct LispError {
    std::wstring message;
};

// Whether Host::cancel() asked the evaluation in progress to stop.
bool cancelRequested() noexcept;

// One Lisp call of a module function (or the load request) in progress.
struct Frame {
    int code = RTERROR;
    std::vector<ValuePtr> args;
    enum class Result { None, List, Void } result = Result::None;
    ValuePtr value;
    // The host ran out of memory in a request of this call: the call fails,
    // whatever the module hands back, and its further requests are refused.
    bool failed = false;
};

struct Host::State {
    std::map<std::wstring, ValuePtr> symbols;  // by folded name
    std::map<std::wstring, ValuePtr> sysvars;  // by folded name
    std::map<std::wstring, int> moduleFunctions;
    EntryPoint entry = nullptr;
    bool keep = false;  // keep the transcript and the texts (keepRecords)
    std::vector<Event> transcript;
    Faults faults;
    std::vector<Frame> frames;
    int depth = 0;
    platform::DriveMap drives;

    Sink commandLineSink, alertSink, failSink;
    std::wstring commandLine;
    std::vector<std::wstring> alerts, failures;

    int evals = 0;  // evaluations in progress, the outermost first

    // Records an event when records are kept; |detail| makes its text.
    template <class Detail>
    void record(Event::Kind kind, std::wstring_view name, Detail detail, int status) {
        if (keep) transcript.push_back(Event{kind, std::wstring(name), detail(), status});
    }
    // Sets the status of the event recorded at |at|, when it was recorded.
    void amend(std::size_t at, int status) {
        if (at < transcript.size()) transcript[at].status = status;
    }
    void write(std::wstring_view text);
    void alert(std::wstring_view text);
    void fail(std::wstring_view text);
};

// Names compare case-insensitively: this is the form they are kept under.
std::wstring fold(std::wstring_view name);
bool sameName(std::wstring_view a, std::wstring_view b);

// Result buffers: every one is counted from here to freeChain.
sds_resbuf* newBuffer(int type);
wchar_t* newText(std::wstring_view text);

// Walks |v| depth first with a stack of its own, so that a value nested
// deeper than any thread's stack is walked all the same: visit.atom(value)
// for each value that is not a list, visit.open() and visit.close() around
// the elements of a list, visit.between() between two of them. The walk ends
// early once visit.done() is true.
template <class Visitor>
void walk(const ValuePtr& v, Visitor& visit) {
    struct Open {
        const Value* list;
        std::size_t next;
    };
    std::vector<Open> open;
    const ValuePtr* at = &v;
    for (;;) {
        if (!isNil(*at) && (*at)->kind == Value::Kind::List) {
            visit.open();
            open.push_back({at->get(), 0});
        } else {
            visit.atom(*at);
        }
        for (;;) {
            if (open.empty() || visit.done()) return;
            Open& top = open.back();
            if (top.next < top.list->items.size()) {
                if (top.next > 0) visit.between();
                at = &top.list->items[top.next++];
                break;
            }
            visit.close();
            open.pop_back();
        }
    }
}

// Writes the print form (|quoted|) or princ form of |v| piece by piece.
// Throws LispError: kTooLargeToPrint, before anything is written, when the
// form is longer than kPrintLimit; kCancelled between two pieces.
using PieceSink = std::function<void(std::wstring_view)>;
void printTo(const ValuePtr& v, bool quoted, const PieceSink& sink);
// The print form for a record of the transcript; a placeholder for one
// longer than kPrintLimit.
std::wstring printedDetail(const ValuePtr& v);
// The length of the print (|quoted|) or princ form of |v|, and the result
// buffers it takes, each in time of the value's own size (a shared part is
// counted once); past |limit| the count stops, answering more than it.
std::uint64_t printedLength(const ValuePtr& v, bool quoted, std::uint64_t limit);
std::uint64_t bufferCount(const ValuePtr& v, std::uint64_t limit);
// The most result buffers the host hands out for one value or argument
// list; more is out of memory.
inline constexpr std::uint64_t kBufferLimit = std::uint64_t{1} << 20;

// A text as a message shows it: long ones cut short.
std::wstring cut(std::wstring_view text);
// The print form of |v| as a message shows it, cut as cut() does; only as
// much of it is printed as is shown.
std::wstring shownValue(const ValuePtr& v);

// A string value that takes |text| over.
ValuePtr stringOf(std::wstring&& text);

// The value a module call gives when it ended in sds_retvoid (and princ
// without arguments): nil to everything, but recognisable as "no value".
ValuePtr voidValue();
bool isVoid(const ValuePtr& v);

// The interpreter. Every function here throws LispError.
// The form that starts at or after |*pos| (null when only blanks and
// comments are left); |*pos| moves past it. Lists and quotes nest at most
// 1000 levels deep.
ValuePtr readForm(std::wstring_view source, std::size_t* pos);
ValuePtr evaluate(Host::State& state, const ValuePtr& form);
ValuePtr callByName(Host::State& state, std::wstring_view name, const std::vector<ValuePtr>& args);
// A built-in function; false when there is none of that name.
bool callBuiltin(Host::State& state, std::wstring_view name, const std::vector<ValuePtr>& args,
                 ValuePtr* result);
// Reads and evaluates the forms of a file named in Windows form.
ValuePtr loadFile(Host::State& state, std::wstring_view fileName);

// References to module objects the dynamic linker handed out.
int linkedRefs();
// The registry of the process; it outlives every reset of the host.
Registry& processRegistry();

[[noreturn]] void lispError(std::wstring message);

}  // namespace vt::sim
