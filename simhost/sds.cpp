// The host's Lisp interface as the plug-in calls it. Nothing thrown inside
// the host crosses back into the plug-in: every entry answers a code.
#include <cstdarg>

#include "simhost/internal.h"

using vt::sim::Event;
using vt::sim::Frame;
using vt::sim::ValuePtr;

namespace {

vt::sim::Host::State& host() { return vt::sim::Host::instance().state(); }

std::wstring printed(const std::vector<ValuePtr>& values) {
    return values.empty() ? L"nil" : vt::sim::print(vt::sim::list(values));
}

std::wstring printedChain(const sds_resbuf* chain) {
    std::vector<ValuePtr> values;
    if (!vt::sim::fromResbuf(chain, &values)) return L"<malformed>";
    if (values.size() == 1) return vt::sim::print(values.front());
    return printed(values);
}

// The entry of |faults| for |name|, or null.
template <class Map>
typename Map::mapped_type* faultFor(Map& faults, std::wstring_view name) {
    for (auto& [key, fault] : faults)
        if (vt::sim::sameName(key, name)) return &fault;
    return nullptr;
}

// The items of a variadic (type code, value) list, built as buffers.
// Null when the list is empty or holds a code that takes no known value.
sds_resbuf* buildItems(int rtype, va_list* ap) {
    sds_resbuf head{};
    sds_resbuf* tail = &head;
    for (int type = rtype; type != RTNONE && type != 0; type = va_arg(*ap, int)) {
        sds_resbuf* rb = vt::sim::newBuffer(type);
        tail->rbnext = rb;
        tail = rb;
        switch (type) {
            case RTSHORT:
                rb->resval.rint = static_cast<short>(va_arg(*ap, int));
                break;
            case RTLONG:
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
                for (int i = 0; i < (type == RTPOINT ? 2 : 3); ++i)
                    rb->resval.rpoint[i] = p ? p[i] : 0.0;
                break;
            }
            case RTLB:
            case RTLE:
            case RTDOTE:
            case RTNIL:
            case RTT:
                break;
            default:
                vt::sim::freeChain(head.rbnext);
                return nullptr;
        }
    }
    return head.rbnext;
}

Frame* currentCall() {
    auto& frames = host().frames;
    return frames.empty() ? nullptr : &frames.back();
}

// The one value a list stands for: a single item is that item, several
// items are a list of them.
bool singleValue(const sds_resbuf* chain, ValuePtr* value) {
    std::vector<ValuePtr> values;
    if (!vt::sim::fromResbuf(chain, &values)) return false;
    *value = values.size() == 1 ? values.front() : vt::sim::list(std::move(values));
    return true;
}

// The command fault whose key the text contains; the empty key, tried
// last, stands for every command.
vt::sim::Faults::Command* commandFault(const std::wstring& text) {
    auto& faults = host().faults.command;
    for (auto& [key, fault] : faults)
        if (!key.empty() && text.find(key) != std::wstring::npos) return &fault;
    const auto every = faults.find(L"");
    return every == faults.end() ? nullptr : &every->second;
}

int evaluateCommand(const std::wstring& text) {
    if (vt::sim::Faults::Command* fault = commandFault(text); fault && fault->fault.strikes())
        return fault->status;
    vt::sim::Host::EvalResult result = vt::sim::Host::instance().eval(text);
    return result.ok ? RTNORM : RTERROR;
}

}  // namespace

extern "C" {

int sds_defun(const wchar_t* name, short funcno) {
    try {
        auto& state = host();
        const std::wstring text = name ? name : L"";
        const bool refused = state.faults.defun.strikes() || text.empty();
        const int answer = refused ? 0 : RTNORM;
        state.record(Event::Kind::Defun, text, std::to_wstring(funcno), answer);
        if (refused) return 0;
        for (auto it = state.moduleFunctions.begin(); it != state.moduleFunctions.end();) {
            it = vt::sim::sameName(it->first, text) ? state.moduleFunctions.erase(it)
                                                    : std::next(it);
        }
        state.moduleFunctions[text] = funcno;
        auto fn = std::make_shared<vt::sim::Value>();
        fn->kind = vt::sim::Value::Kind::External;
        fn->text = vt::sim::fold(text);
        fn->integer = funcno;
        state.symbols[vt::sim::fold(text)] = fn;
        return RTNORM;
    } catch (...) {
        return 0;
    }
}

int sds_getfuncode(void) {
    Frame* call = currentCall();
    const int code = call ? call->code : RTERROR;
    try {
        host().record(Event::Kind::GetFuncode, L"", std::to_wstring(code), RTNORM);
    } catch (...) {
    }
    return code;
}

sds_resbuf* sds_getargs(void) {
    try {
        Frame* call = currentCall();
        std::vector<ValuePtr> args = call ? call->args : std::vector<ValuePtr>{};
        host().record(Event::Kind::GetArgs, L"", printed(args), RTNORM);
        return args.empty() ? nullptr : vt::sim::toResbufChain(args);
    } catch (...) {
        return nullptr;
    }
}

sds_resbuf* sds_buildlist(int rtype, ...) {
    if (host().faults.buildlist.strikes()) return nullptr;
    va_list ap;
    va_start(ap, rtype);
    sds_resbuf* list = nullptr;
    try {
        list = buildItems(rtype, &ap);
    } catch (...) {
        list = nullptr;
    }
    va_end(ap);
    return list;
}

int sds_relrb(sds_resbuf* rb) {
    vt::sim::freeChain(rb);
    return RTNORM;
}

int sds_putsym(const wchar_t* name, sds_resbuf* value) {
    try {
        auto& state = host();
        const std::wstring text = name ? name : L"";
        std::vector<ValuePtr> values;
        const bool wellFormed = vt::sim::fromResbuf(value, &values) && values.size() == 1;
        const std::wstring detail = printedChain(value);
        int status = RTNORM;
        vt::sim::Fault* refusal = faultFor(state.faults.putsym, text);
        if ((refusal && refusal->strikes()) || !wellFormed || text.empty()) status = RTERROR;
        state.record(Event::Kind::PutSym, text, detail, status);
        if (status == RTNORM) state.symbols[vt::sim::fold(text)] = values.front();
        return status;
    } catch (...) {
        return RTERROR;
    }
}

int sds_getsym(const wchar_t* name, sds_resbuf** value) {
    try {
        auto& state = host();
        const std::wstring text = name ? name : L"";
        if (value) *value = nullptr;
        vt::sim::Faults::Getsym* fault = faultFor(state.faults.getsym, text);
        const bool struck = fault && fault->fault.strikes();
        ValuePtr answer = struck ? fault->answer : vt::sim::Host::instance().symbol(text);
        int status = RTNORM;
        if (value == nullptr || (struck && !answer)) {
            status = RTERROR;
            answer = nullptr;
        }
        const bool hasValue = answer && !vt::sim::isNil(answer);
        state.record(Event::Kind::GetSym, text, hasValue ? vt::sim::print(answer) : L"nil", status);
        if (status == RTNORM && hasValue) *value = vt::sim::toResbuf(answer);
        return status;
    } catch (...) {
        return RTERROR;
    }
}

int sds_invoke(const sds_resbuf* args, sds_resbuf** result) {
    try {
        auto& state = host();
        if (result) *result = nullptr;
        std::vector<ValuePtr> values;
        const bool wellFormed = vt::sim::fromResbuf(args, &values);
        const std::wstring detail = wellFormed ? printed(values) : L"<malformed>";
        if (state.faults.invoke.strikes() || !wellFormed || values.empty() ||
            values.front()->kind != vt::sim::Value::Kind::Str) {
            state.record(Event::Kind::Invoke, L"", detail, RTERROR);
            return RTERROR;
        }
        state.record(Event::Kind::Invoke, L"", detail, RTNORM);
        const std::size_t at = state.transcript.size() - 1;
        const std::wstring name = values.front()->text;
        values.erase(values.begin());
        vt::sim::Host::EvalResult run = vt::sim::Host::instance().call(name, values);
        const int status = run.ok ? RTNORM : RTERROR;
        state.transcript[at].status = status;
        if (run.ok && result && run.value) *result = vt::sim::toResbuf(run.value);
        return status;
    } catch (...) {
        return RTERROR;
    }
}

int sds_command(int rtype, ...) {
    va_list ap;
    va_start(ap, rtype);
    sds_resbuf* items = nullptr;
    try {
        items = buildItems(rtype, &ap);
    } catch (...) {
        items = nullptr;
    }
    va_end(ap);
    try {
        auto& state = host();
        const bool oneText = items && items->restype == RTSTR && items->rbnext == nullptr;
        const std::wstring detail =
            oneText ? std::wstring(items->resval.rstring) : printedChain(items);
        vt::sim::freeChain(items);
        state.record(Event::Kind::Command, L"", detail, RTNORM);
        const std::size_t at = state.transcript.size() - 1;
        const int status = oneText ? evaluateCommand(detail) : RTREJ;
        state.transcript[at].status = status;
        return status;
    } catch (...) {
        return RTERROR;
    }
}

int sds_getvar(const wchar_t* name, sds_resbuf* result) {
    try {
        auto& state = host();
        const std::wstring text = name ? name : L"";
        ValuePtr value = vt::sim::Host::instance().sysvar(text);
        int status = RTNORM;
        if (state.faults.getvar.strikes() || !value || result == nullptr)
            status = RTERROR;
        else if (value->kind != vt::sim::Value::Kind::Int &&
                 value->kind != vt::sim::Value::Kind::Real)
            status = RTREJ;  // text variables are not handed out through a caller's buffer
        state.record(Event::Kind::GetVar, text, status == RTNORM ? vt::sim::print(value) : L"",
                     status);
        if (status != RTNORM) return status;
        sds_resbuf* filled = vt::sim::toResbuf(value);
        result->restype = filled->restype;
        result->resval = filled->resval;
        vt::sim::freeChain(filled);
        return RTNORM;
    } catch (...) {
        return RTERROR;
    }
}

int sds_setvar(const wchar_t* name, const sds_resbuf* value) {
    try {
        auto& state = host();
        const std::wstring text = name ? name : L"";
        ValuePtr given;
        if (value) {
            sds_resbuf one = *value;
            one.rbnext = nullptr;
            std::vector<ValuePtr> values;
            if (vt::sim::fromResbuf(&one, &values) && values.size() == 1) given = values.front();
        }
        ValuePtr current = vt::sim::Host::instance().sysvar(text);
        int status = RTNORM;
        if (!given || !current ||
            (current->kind == vt::sim::Value::Kind::Int &&
             given->kind != vt::sim::Value::Kind::Int))
            status = RTERROR;
        state.record(Event::Kind::SetVar, text, given ? vt::sim::print(given) : L"", status);
        if (status == RTNORM) vt::sim::Host::instance().setSysvar(text, given);
        return status;
    } catch (...) {
        return RTERROR;
    }
}

int sds_retlist(const sds_resbuf* rb) {
    try {
        ValuePtr value;
        Frame* call = currentCall();
        const bool ok = call != nullptr && singleValue(rb, &value);
        host().record(Event::Kind::RetList, L"", ok ? vt::sim::print(value) : printedChain(rb),
                      ok ? RTNORM : RTERROR);
        if (!ok) return RTERROR;
        call->result = Frame::Result::List;
        call->value = value;
        return RTNORM;
    } catch (...) {
        return RTERROR;
    }
}

int sds_retvoid(void) {
    Frame* call = currentCall();
    try {
        host().record(Event::Kind::RetVoid, L"", L"", call ? RTNORM : RTERROR);
    } catch (...) {
    }
    if (call == nullptr) return RTERROR;
    call->result = Frame::Result::Void;
    call->value = nullptr;
    return RTNORM;
}

int sds_alert(const wchar_t* text) {
    try {
        const std::wstring message = text ? text : L"";
        host().record(Event::Kind::Alert, L"", message, RTNORM);
        host().alert(message);
        return RTNORM;
    } catch (...) {
        return RTERROR;
    }
}

int sds_printf(const wchar_t* format, ...) {
    try {
        const std::wstring message = format ? format : L"";
        host().record(Event::Kind::Printf, L"", message, RTNORM);
        host().write(message);
        return RTNORM;
    } catch (...) {
        return RTERROR;
    }
}

int sds_fail(const wchar_t* text) {
    try {
        const std::wstring message = text ? text : L"";
        host().record(Event::Kind::Fail, L"", message, RTNORM);
        host().fail(message);
        return RTNORM;
    } catch (...) {
        return RTERROR;
    }
}

}  // extern "C"
