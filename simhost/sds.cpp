// The host's Lisp interface as the plug-in calls it. Nothing thrown inside
// the host crosses back into the plug-in: every entry answers a code.
#include <cstdarg>
#include <new>

#include "simhost/internal.h"

using vt::sim::Event;
using vt::sim::Frame;
using vt::sim::ValuePtr;

namespace {

vt::sim::Host::State& host() { return vt::sim::Host::instance().state(); }

// An empty vector prints as nil; otherwise the values are wrapped in a list even when there is
// just one, so a single argument is recorded as a one-item list.
std::wstring printed(const std::vector<ValuePtr>& values) {
    return values.empty() ? L"nil" : vt::sim::printedDetail(vt::sim::list(values));
}

// Unlike printed(), a chain that stands for one value prints without a list around it. A chain
// that cannot be read gives a marker text rather than an error, so a refused request can still be
// recorded.
std::wstring printedChain(const sds_resbuf* chain) {
    std::vector<ValuePtr> values;
    if (!vt::sim::fromResbuf(chain, &values)) return L"<malformed>";
    if (values.size() == 1) return vt::sim::printedDetail(values.front());
    return printed(values);
}

// Result buffers for values the host hands out; more of them than the host
// hands out for one answer is out of memory.
sds_resbuf* handOut(const std::vector<ValuePtr>& values) {
    // The sum is checked before the first buffer is made, so an answer that is too large throws
    // with nothing to release. The limit holds for the values together: two that each fit can
    // still exceed it. Inside request() the exception fails the call.
    std::uint64_t count = 0;
    for (const ValuePtr& v : values) count += vt::sim::bufferCount(v, vt::sim::kBufferLimit);
    if (count > vt::sim::kBufferLimit) throw std::bad_alloc();
    return vt::sim::toResbufChain(values);
}

sds_resbuf* handOut(const ValuePtr& value) { return handOut(std::vector<ValuePtr>{value}); }

// The entry of |faults| for |name|, or null.
template <class Map>
typename Map::mapped_type* faultFor(Map& faults, std::wstring_view name) {
    // A linear search, because the map orders its keys as they are written while symbol names
    // match without regard to case. If two keys match, the first in map order decides.
    for (auto& [key, fault] : faults)
        if (vt::sim::sameName(key, name)) return &fault;
    return nullptr;
}

// The items of a variadic (type code, value) list, built as buffers.
// Null when the list is empty or holds a code that takes no known value.
sds_resbuf* buildItems(int rtype, va_list* ap) {
    // The head is a placeholder on the stack, so the first item is appended like the others. It
    // must not reach freeChain itself; its rbnext is the real start of the list.
    sds_resbuf head{};
    sds_resbuf* tail = &head;
    try {
        // Reads code, value, next code, and stops at RTNONE or 0, so the caller must end the list
        // with one of them. RTSHORT, 5, RTSTR, L"a", RTNONE gives two buffers; RTNONE as the first
        // code gives null without reading an argument.
        for (int type = rtype; type != RTNONE && type != 0; type = va_arg(*ap, int)) {
            sds_resbuf* rb = vt::sim::newBuffer(type);
            // Linked in before its value is read, so that an exception from newText or an unknown
            // code releases this buffer along with the earlier ones.
            tail->rbnext = rb;
            tail = rb;
            switch (type) {
                case RTSHORT:
                    // A short passed through an ellipsis arrives as an int; it has to be read as
                    // one and narrowed afterwards.
                    rb->resval.rint = static_cast<short>(va_arg(*ap, int));
                    break;
                case RTLONG:
                    // Exactly 32 bits are read, so callers must pass a 32-bit integer even where
                    // the platform's long is wider.
                    rb->resval.rlong = va_arg(*ap, std::int32_t);
                    break;
                case RTREAL:
                case RTANG:
                case RTORINT:
                    rb->resval.rreal = va_arg(*ap, double);
                    break;
                case RTSTR: {
                    const wchar_t* text = va_arg(*ap, const wchar_t*);
                    rb->resval.rstring = vt::sim::newText(text ? text : L"");
                    break;
                }
                case RTPOINT:
                case RT3DPOINT: {
                    const double* p = va_arg(*ap, const double*);
                    // For RTPOINT two coordinates are read, so an array of two doubles is enough;
                    // RT3DPOINT needs three. A null pointer gives zeros.
                    for (int i = 0; i < (type == RTPOINT ? 2 : 3); ++i)
                        rb->resval.rpoint[i] = p ? p[i] : 0.0;
                    break;
                }
                // These codes carry no value. Nothing may be taken from the argument list here, or
                // the next type code would be read as a value.
                case RTLB:
                case RTLE:
                case RTDOTE:
                case RTNIL:
                case RTT:
                    break;
                // The type of the argument behind an unknown code is not known, so the rest of the
                // list cannot be read and the part already built is given up.
                default:
                    vt::sim::freeChain(head.rbnext);
                    return nullptr;
            }
        }
    } catch (...) {
        // Rethrown rather than answered as null, so that the variadic caller can run va_end and
        // then fail the call.
        vt::sim::freeChain(head.rbnext);
        throw;
    }
    return head.rbnext;
}

// The last frame is the innermost call; null means the module is running outside a Lisp call, as
// during the load request.
Frame* currentCall() {
    auto& frames = host().frames;
    return frames.empty() ? nullptr : &frames.back();
}

// Whether the call in progress has failed, so that its requests are refused.
bool callFailed() {
    // Outside a call nothing counts as failed, so requests made there are still served.
    const Frame* call = currentCall();
    return call != nullptr && call->failed;
}

// The host ran out of memory in a request of the call in progress.
void failCall() {
    if (Frame* call = currentCall()) call->failed = true;
}

// A request of the call in progress: refused with |refused| once the call
// has failed; the host running out of memory in |body| fails the call.
template <class R, class Body>
R request(R refused, Body body) noexcept {
    // The body does not run for a refused request, so nothing is recorded and no fault inside it
    // is counted. Whatever the body throws is handled as memory running out, and because of
    // noexcept nothing can pass into the plug-in.
    if (callFailed()) return refused;
    try {
        return body();
    } catch (...) {
        failCall();
        return refused;
    }
}

// The one value a list stands for: a single item is that item, several
// items are a list of them.
bool singleValue(const sds_resbuf* chain, ValuePtr* value) {
    // A readable chain without items becomes an empty list, since only a count of exactly one is
    // unwrapped.
    std::vector<ValuePtr> values;
    if (!vt::sim::fromResbuf(chain, &values)) return false;
    *value = values.size() == 1 ? values.front() : vt::sim::list(std::move(values));
    return true;
}

// The command fault whose key the text contains; the empty key, tried
// last, stands for every command.
vt::sim::Faults::Command* commandFault(const std::wstring& text) {
    // The empty key is skipped in the loop because every text contains it and it sorts first, so
    // it would hide the specific keys. With keys "(load" and "load", the text (load "x") is
    // decided by "(load", which comes earlier in the map.
    auto& faults = host().faults.command;
    for (auto& [key, fault] : faults)
        if (!key.empty() && text.find(key) != std::wstring::npos) return &fault;
    const auto every = faults.find(L"");
    return every == faults.end() ? nullptr : &every->second;
}

// A Lisp run inside a request: memory that ran out in it is this request's.
bool ran(const vt::sim::Host::EvalResult& run) {
    // An ordinary Lisp error comes back as false and leaves the call usable. Running out of memory
    // throws instead, so that the request around it marks the call as failed.
    if (!run.ok && run.error == vt::sim::kOutOfMemory) throw std::bad_alloc();
    return run.ok;
}

int evaluateCommand(const std::wstring& text) {
    // Only the chosen fault is asked whether it strikes. If it does not, the command is evaluated;
    // the fault under the empty key is not tried in its place.
    if (vt::sim::Faults::Command* fault = commandFault(text); fault && fault->fault.strikes())
        return fault->status;
    return ran(vt::sim::Host::instance().eval(text)) ? RTNORM : RTERROR;
}

}  // namespace

extern "C" {

int sds_defun(const wchar_t* name, short funcno) {
    return request<int>(0, [&]() -> int {
        auto& state = host();
        const std::wstring text = name ? name : L"";
        // The fault is asked first, so a call with an empty name counts for it too.
        const bool refused = state.faults.defun.strikes() || text.empty();
        const int answer = refused ? 0 : RTNORM;
        state.record(
            Event::Kind::Defun, text, [&] { return std::to_wstring(funcno); }, answer);
        if (refused) return 0;
        // The map keeps names as they were written, so other spellings are removed first: defining
        // FOO with code 1 and then foo with code 2 leaves just foo with 2.
        for (auto it = state.moduleFunctions.begin(); it != state.moduleFunctions.end();) {
            it = vt::sim::sameName(it->first, text) ? state.moduleFunctions.erase(it)
                                                    : std::next(it);
        }
        state.moduleFunctions[text] = funcno;
        auto fn = std::make_shared<vt::sim::Value>();
        fn->kind = vt::sim::Value::Kind::External;
        fn->text = vt::sim::fold(text);
        fn->integer = funcno;
        // Functions share the symbol table with plain values, under the folded name. A later
        // sds_putsym of that name replaces the function here but leaves its entry in
        // moduleFunctions.
        state.symbols[vt::sim::fold(text)] = fn;
        return RTNORM;
    });
}

// Not wrapped in request(): the code is still answered after the call has failed, or when
// recording the event runs out of memory.
int sds_getfuncode(void) {
    Frame* call = currentCall();
    const int code = call ? call->code : RTERROR;
    try {
        host().record(
            Event::Kind::GetFuncode, L"", [&] { return std::to_wstring(code); }, RTNORM);
    } catch (...) {
        failCall();
    }
    return code;
}

sds_resbuf* sds_getargs(void) {
    return request<sds_resbuf*>(nullptr, [&]() -> sds_resbuf* {
        Frame* call = currentCall();
        static const std::vector<ValuePtr> none;
        // Bound by reference in both cases, so the arguments are not copied just to be recorded.
        const std::vector<ValuePtr>& args = call ? call->args : none;
        host().record(
            Event::Kind::GetArgs, L"", [&] { return printed(args); }, RTNORM);
        return args.empty() ? nullptr : handOut(args);
    });
}

sds_resbuf* sds_buildlist(int rtype, ...) {
    // The fault is asked before the failed call is checked, so it also counts calls that would be
    // refused anyway. Both exits lie before va_start and need no va_end.
    if (host().faults.buildlist.strikes() || callFailed()) return nullptr;
    va_list ap;
    va_start(ap, rtype);
    sds_resbuf* list = nullptr;
    // The exception is caught here so that va_end runs on every path. buildItems has already
    // released its buffers when it throws.
    try {
        list = buildItems(rtype, &ap);
    } catch (...) {
        failCall();
        list = nullptr;
    }
    va_end(ap);
    return list;
}

// Does not check for a failed call, so the plug-in can still give back its buffers after memory
// ran out.
int sds_relrb(sds_resbuf* rb) {
    vt::sim::freeChain(rb);
    return RTNORM;
}

int sds_putsym(const wchar_t* name, sds_resbuf* value) {
    return request<int>(RTERROR, [&]() -> int {
        auto& state = host();
        const std::wstring text = name ? name : L"";
        std::vector<ValuePtr> values;
        // The chain is only read; it stays the caller's to release, whatever the answer.
        const bool wellFormed = vt::sim::fromResbuf(value, &values) && values.size() == 1;
        int status = RTNORM;
        vt::sim::Fault* refusal = faultFor(state.faults.putsym, text);
        if ((refusal && refusal->strikes()) || !wellFormed || text.empty()) status = RTERROR;
        // Recorded before the symbol changes: refused writes appear as well, and if recording
        // throws the symbol keeps its old value.
        state.record(
            Event::Kind::PutSym, text, [&] { return printedChain(value); }, status);
        if (status == RTNORM) state.symbols[vt::sim::fold(text)] = values.front();
        return status;
    });
}

int sds_getsym(const wchar_t* name, sds_resbuf** value) {
    // Cleared before request(), so the caller finds null even when the request is refused
    // outright.
    if (value) *value = nullptr;
    return request<int>(RTERROR, [&]() -> int {
        auto& state = host();
        const std::wstring text = name ? name : L"";
        vt::sim::Faults::Getsym* fault = faultFor(state.faults.getsym, text);
        const bool struck = fault && fault->fault.strikes();
        // A striking fault supplies its own answer, and a null one there means RTERROR. A null
        // from the symbol table just means unset, which is RTNORM.
        ValuePtr answer = struck ? fault->answer : vt::sim::Host::instance().symbol(text);
        int status = RTNORM;
        if (value == nullptr || (struck && !answer)) {
            status = RTERROR;
            answer = nullptr;
        }
        const bool hasValue = answer && !vt::sim::isNil(answer);
        state.record(
            Event::Kind::GetSym, text,
            [&] { return hasValue ? vt::sim::printedDetail(answer) : std::wstring(L"nil"); },
            status);
        if (status == RTNORM && hasValue) *value = handOut(answer);
        return status;
    });
}

int sds_invoke(const sds_resbuf* args, sds_resbuf** result) {
    if (result) *result = nullptr;
    return request<int>(RTERROR, [&]() -> int {
        auto& state = host();
        std::vector<ValuePtr> values;
        const bool wellFormed = vt::sim::fromResbuf(args, &values);
        auto detail = [&] { return wellFormed ? printed(values) : std::wstring(L"<malformed>"); };
        // The emptiness test must come before front() is used.
        if (state.faults.invoke.strikes() || !wellFormed || values.empty() ||
            values.front()->kind != vt::sim::Value::Kind::Str) {
            state.record(Event::Kind::Invoke, L"", detail, RTERROR);
            return RTERROR;
        }
        // The event is recorded before the function runs, so that requests made by nested calls
        // follow it in the transcript. Its position is kept so that the provisional RTNORM can be
        // amended to the real outcome.
        const std::size_t at = state.transcript.size();
        state.record(Event::Kind::Invoke, L"", detail, RTNORM);
        const std::wstring name = values.front()->text;
        // The first item is the function's name; what remains are its arguments. The list ("foo" 1
        // 2) calls foo with 1 and 2. The event above had to print the list before this.
        values.erase(values.begin());
        vt::sim::Host::EvalResult run = vt::sim::Host::instance().call(name, values);
        const int status = ran(run) ? RTNORM : RTERROR;
        host().amend(at, status);
        // A function that gave no value leaves the result null while the status is still RTNORM.
        if (run.ok && result && run.value) *result = handOut(run.value);
        return status;
    });
}

int sds_command(int rtype, ...) {
    va_list ap;
    va_start(ap, rtype);
    sds_resbuf* items = nullptr;
    // A failure while building is kept as a flag, so that va_end runs first; it is thrown again
    // below to share the common failure path.
    bool built = true;
    try {
        items = buildItems(rtype, &ap);
    } catch (...) {
        built = false;
    }
    va_end(ap);
    try {
        if (!built) throw std::bad_alloc();
        auto& state = host();
        // Checked only after the items are built, so they have to be released before refusing.
        if (callFailed()) {
            vt::sim::freeChain(items);
            return RTERROR;
        }
        const bool oneText = items && items->restype == RTSTR && items->rbnext == nullptr;
        std::wstring detail;
        // The items are still owned here and copying or printing them can run out of memory, so
        // they are released before the exception goes on.
        try {
            detail = oneText ? std::wstring(items->resval.rstring) : printedChain(items);
        } catch (...) {
            vt::sim::freeChain(items);
            throw;
        }
        // The text has been copied into detail, so the buffers can go before the Lisp runs and are
        // not counted as alive during it.
        vt::sim::freeChain(items);
        const std::size_t at = state.transcript.size();
        state.record(
            Event::Kind::Command, L"", [&] { return detail; }, RTNORM);
        // A single RTSTR item is evaluated. Anything else, including the null list that an unknown
        // type code leaves, is recorded and rejected.
        const int status = oneText ? evaluateCommand(detail) : RTREJ;
        host().amend(at, status);
        return status;
    } catch (...) {
        failCall();
        return RTERROR;
    }
}

int sds_getvar(const wchar_t* name, sds_resbuf* result) {
    return request<int>(RTERROR, [&]() -> int {
        auto& state = host();
        const std::wstring text = name ? name : L"";
        ValuePtr value = vt::sim::Host::instance().sysvar(text);
        int status = RTNORM;
        if (state.faults.getvar.strikes() || !value || result == nullptr)
            status = RTERROR;
        else if (value->kind != vt::sim::Value::Kind::Int &&
                 value->kind != vt::sim::Value::Kind::Real)
            status = RTREJ;  // text variables are not handed out through a caller's buffer
        state.record(
            Event::Kind::GetVar, text,
            [&] { return status == RTNORM ? vt::sim::printedDetail(value) : std::wstring(); },
            status);
        if (status != RTNORM) return status;
        // Type and value are copied into the caller's buffer, whose rbnext is left alone, and the
        // temporary is freed. This works because only integers and reals get this far: a text's
        // pointer would dangle after the release.
        sds_resbuf* filled = vt::sim::toResbuf(value);
        result->restype = filled->restype;
        result->resval = filled->resval;
        vt::sim::freeChain(filled);
        return RTNORM;
    });
}

int sds_setvar(const wchar_t* name, const sds_resbuf* value) {
    return request<int>(RTERROR, [&]() -> int {
        auto& state = host();
        const std::wstring text = name ? name : L"";
        ValuePtr given;
        if (value) {
            // A copy cut off from its successors, so just the first item counts and the caller's
            // chain is not changed: a chain of 1 and 2 writes 1.
            sds_resbuf one = *value;
            one.rbnext = nullptr;
            std::vector<ValuePtr> values;
            if (vt::sim::fromResbuf(&one, &values) && values.size() == 1) given = values.front();
        }
        ValuePtr current = vt::sim::Host::instance().sysvar(text);
        int status = RTNORM;
        // Only an integer variable restricts the type here, so a real given for one is an error.
        // An unknown variable is refused rather than created.
        if (!given || !current ||
            (current->kind == vt::sim::Value::Kind::Int &&
             given->kind != vt::sim::Value::Kind::Int))
            status = RTERROR;
        state.record(
            Event::Kind::SetVar, text,
            [&] { return given ? vt::sim::printedDetail(given) : std::wstring(); }, status);
        if (status == RTNORM) vt::sim::Host::instance().setSysvar(text, given);
        return status;
    });
}

int sds_retlist(const sds_resbuf* rb) {
    return request<int>(RTERROR, [&]() -> int {
        ValuePtr value;
        Frame* call = currentCall();
        // Outside a call the chain is not converted, and the answer is RTERROR because there is no
        // frame to hold a value.
        const bool ok = call != nullptr && singleValue(rb, &value);
        host().record(
            Event::Kind::RetList, L"",
            [&] { return ok ? vt::sim::printedDetail(value) : printedChain(rb); },
            ok ? RTNORM : RTERROR);
        if (!ok) return RTERROR;
        // Overwrites what an earlier sds_retlist or sds_retvoid of the same call left, so the last
        // one decides.
        call->result = Frame::Result::List;
        call->value = value;
        return RTNORM;
    });
}

int sds_retvoid(void) {
    Frame* call = currentCall();
    if (callFailed()) return RTERROR;
    try {
        host().record(
            Event::Kind::RetVoid, L"", [] { return std::wstring(); }, call ? RTNORM : RTERROR);
    } catch (...) {
        failCall();
        return RTERROR;
    }
    // Checked after recording, so that a request made outside a call still appears in the
    // transcript, with RTERROR.
    if (call == nullptr) return RTERROR;
    call->result = Frame::Result::Void;
    // Drops the value of an earlier sds_retlist in this call.
    call->value = nullptr;
    return RTNORM;
}

namespace {

// sds_alert, sds_printf and sds_fail: a text recorded and shown.
int show(const wchar_t* text, Event::Kind kind,
         void (vt::sim::Host::State::*to)(std::wstring_view)) {
    // The member pointer selects where the text goes, after it has been recorded. A null text is
    // shown as an empty one, and no call needs to be in progress.
    return request<int>(RTERROR, [&]() -> int {
        const std::wstring message = text ? text : L"";
        host().record(
            kind, L"", [&] { return message; }, RTNORM);
        (host().*to)(message);
        return RTNORM;
    });
}

}  // namespace

int sds_alert(const wchar_t* text) {
    return show(text, Event::Kind::Alert, &vt::sim::Host::State::alert);
}

int sds_printf(const wchar_t* format, ...) {
    return show(format, Event::Kind::Printf, &vt::sim::Host::State::write);
}

int sds_fail(const wchar_t* text) {
    return show(text, Event::Kind::Fail, &vt::sim::Host::State::fail);
}

}  // extern "C"
