// The simulated host process: its state, the transcript and the driving
// interface that tests and the host command use.
#include <atomic>
#include <new>
#include <numbers>

#include "simhost/internal.h"

namespace vt::sim {
namespace {

const wchar_t* kindName(Event::Kind kind) {
    switch (kind) {
        case Event::Kind::Defun:
            return L"defun";
        case Event::Kind::GetFuncode:
            return L"getfuncode";
        case Event::Kind::GetArgs:
            return L"getargs";
        case Event::Kind::PutSym:
            return L"putsym";
        case Event::Kind::GetSym:
            return L"getsym";
        case Event::Kind::Command:
            return L"command";
        case Event::Kind::GetVar:
            return L"getvar";
        case Event::Kind::SetVar:
            return L"setvar";
        case Event::Kind::Invoke:
            return L"invoke";
        case Event::Kind::Alert:
            return L"alert";
        case Event::Kind::Printf:
            return L"printf";
        case Event::Kind::Fail:
            return L"fail";
        case Event::Kind::RetList:
            return L"retlist";
        case Event::Kind::RetVoid:
            return L"retvoid";
        case Event::Kind::LinkerLoad:
            return L"linkerload";
    }
    return L"?";
}

// One flag for the process, kept outside the host's state so that it can be set without touching
// that state. Relaxed order is enough because the flag publishes no other data.
std::atomic<bool> cancelFlag{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

// The conversion to a string happens inside the try block, so running out of memory while storing
// the message leaves it empty instead of throwing from a handler.
template <class Message>
void setMessage(Host::EvalResult& result, Message message) noexcept {
    try {
        result.error = message;
    } catch (...) {
        result.error.clear();
    }
}

// Runs |body| and turns its value or exception into a result. Both a null value, as from a source
// without forms, and the "no value" marker are reported as noValue with ok left as it was.
template <class Body>
Host::EvalResult guarded(Host::State& state, Body body) {
    Host::EvalResult result;
    const std::size_t frames = state.frames.size();
    // Evaluations can nest when a module evaluates something during its own call. The count lets
    // an inner one leave the cancel flag set, so that the outer ones stop as well.
    ++state.evals;
    try {
        ValuePtr value = body();
        if (value && !isVoid(value)) {
            result.value = value;
        } else {
            result.noValue = true;
        }
    } catch (LispError& e) {
        result.ok = false;
        result.error = std::move(e.message);
    } catch (const std::bad_alloc&) {
        // The message may need memory that is not there: then it is empty.
        result.ok = false;
        setMessage(result, kOutOfMemory);
    } catch (const std::exception& e) {
        result.ok = false;
        // The bytes are widened one by one, without decoding them.
        const std::string what = e.what();
        setMessage(result, L"host failure: " + std::wstring(what.begin(), what.end()));
    } catch (...) {
        result.ok = false;
        setMessage(result, L"host failure");
    }
    // Drops frames that an exception left behind, since callModule does not reach its own pop when
    // the entry point throws.
    state.frames.resize(frames);
    // The cancellation ends with the outermost evaluation it stopped.
    if (--state.evals == 0 && !result.ok && result.error == kCancelled) Host::clearCancel();
    return result;
}

}  // namespace

// Turns small letters into capitals for ASCII and Latin-1 without using the locale: 0xE9 becomes
// 0xC9. In that range 0xF7 is the division sign, not a letter, and stays. So does 0xFF, whose
// capital lies outside Latin-1. Lookups in the symbol and variable tables depend on keys having
// gone through here.
std::wstring fold(std::wstring_view name) {
    std::wstring out(name);
    for (wchar_t& c : out) {
        if ((c >= L'a' && c <= L'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
            c = static_cast<wchar_t>(c - 0x20);
    }
    return out;
}

bool sameName(std::wstring_view a, std::wstring_view b) { return fold(a) == fold(b); }

// Empty parts are left out together with their space. The status is not part of the text.
std::wstring Event::str() const {
    std::wstring out = kindName(kind);
    if (!name.empty()) out += L" " + name;
    if (!detail.empty()) out += L" " + detail;
    return out;
}

bool cancelRequested() noexcept { return cancelFlag.load(std::memory_order_relaxed); }

// The sink gets the text whether or not records are kept. Empty pieces are dropped, so PRIN1's
// empty prefix and suffix do not reach it.
void Host::State::write(std::wstring_view text) {
    if (text.empty()) return;
    if (keep) commandLine += text;
    if (commandLineSink) commandLineSink(text);
}

// The text is stored before the sink runs, so a sink that reads alerts() already finds it there.
void Host::State::alert(std::wstring_view text) {
    if (keep) alerts.emplace_back(text);
    if (alertSink) alertSink(text);
}

void Host::State::fail(std::wstring_view text) {
    if (keep) failures.emplace_back(text);
    if (failSink) failSink(text);
}

Host::Host() : state_(std::make_unique<State>()) { reset(); }

Host& Host::instance() {
    static Host host;
    return host;
}

// Everything in the state but the keep setting goes back to its default. The module, drives, sinks
// and faults are lost too and must be set again. The cancel flag and the buffer counts live
// outside the state and are not touched. The state is assigned in place, so references handed out
// by transcript() or faults() still refer to the live members.
void Host::reset() {
    const bool keep = state_->keep;
    *state_ = State{};
    state_->keep = keep;
    state_->symbols[L"PI"] = real(std::numbers::pi);
    state_->sysvars[L"CMDECHO"] = integer(1);
}

void Host::setDrives(platform::DriveMap drives) { state_->drives = std::move(drives); }

const platform::DriveMap& Host::drives() const { return state_->drives; }

void Host::attachModule(EntryPoint entry) { state_->entry = entry; }

// Sends the load request outside guarded(), so the module's answer comes back unchanged. Without a
// module the answer is RTERROR.
int Host::sendLoadRequest() {
    if (state_->entry == nullptr) return RTERROR;
    Frame frame;
    // A fault can give the load request arguments. A list supplies its elements, and any other
    // value becomes a single argument.
    if (const ValuePtr& args = state_->faults.argsDuringLoad; args && !isNil(args)) {
        if (args->kind == Value::Kind::List)
            frame.args = args->items;
        else
            frame.args = {args};
    }
    state_->frames.push_back(std::move(frame));
    const std::size_t depth = state_->frames.size();
    int answer = state_->entry(RQLOAD);
    // |depth| counts this request's own frame, so one less removes it along with any left above
    // it. Starting from no frames, depth is 1 and the stack ends up empty.
    state_->frames.resize(depth - 1);
    return answer;
}

// Each form is evaluated before the next is read, so the forms ahead of a syntax error have
// already taken effect. The last value is the result.
Host::EvalResult Host::eval(std::wstring_view source) {
    State& state = *state_;
    return guarded(state, [&]() -> ValuePtr {
        ValuePtr value;
        std::size_t pos = 0;
        while (ValuePtr form = readForm(source, &pos)) value = evaluate(state, form);
        return value;
    });
}

// The arguments are passed as they are, without being evaluated. The name is looked up as in a
// Lisp call, so user, module and built-in functions can all be reached.
Host::EvalResult Host::call(std::wstring_view name, const std::vector<ValuePtr>& args) {
    State& state = *state_;
    return guarded(state, [&]() { return callByName(state, name, args); });
}

// Null means unbound, whereas a symbol bound to nil gives a nil value.
ValuePtr Host::symbol(std::wstring_view name) const {
    auto it = state_->symbols.find(fold(name));
    return it == state_->symbols.end() ? nullptr : it->second;
}

// Null removes the binding. The value is stored as given; unlike in SETQ, a "no value" marker is
// not turned into nil.
void Host::setSymbol(std::wstring_view name, ValuePtr value) {
    if (value)
        state_->symbols[fold(name)] = std::move(value);
    else
        state_->symbols.erase(fold(name));
}

std::optional<std::wstring> Host::printedSymbol(std::wstring_view name) const {
    ValuePtr value = symbol(name);
    if (!value) return std::nullopt;
    return print(value);
}

ValuePtr Host::sysvar(std::wstring_view name) const {
    auto it = state_->sysvars.find(fold(name));
    return it == state_->sysvars.end() ? nullptr : it->second;
}

// Skips the checks of SETVAR: it can create a variable, change its kind, or remove it with null.
void Host::setSysvar(std::wstring_view name, ValuePtr value) {
    if (value)
        state_->sysvars[fold(name)] = std::move(value);
    else
        state_->sysvars.erase(fold(name));
}

const std::map<std::wstring, int>& Host::moduleFunctions() const { return state_->moduleFunctions; }

// Switching this off stops new records but keeps those already made.
void Host::keepRecords(bool keep) { state_->keep = keep; }

// Only sets the flag; the evaluation stops when it next polls it. Set while nothing is running, it
// stops the next evaluation at its first form, unless clearCancel() comes first.
void Host::cancel() noexcept { cancelFlag.store(true, std::memory_order_relaxed); }
bool Host::cancelRequested() noexcept { return vt::sim::cancelRequested(); }
void Host::clearCancel() noexcept { cancelFlag.store(false, std::memory_order_relaxed); }

std::vector<Event>& Host::transcript() { return state_->transcript; }

// Returns copies in the order they were recorded, which later records or a reset do not change.
std::vector<Event> Host::events(Event::Kind kind) const {
    std::vector<Event> out;
    for (const Event& e : state_->transcript)
        if (e.kind == kind) out.push_back(e);
    return out;
}

Faults& Host::faults() { return state_->faults; }

// Counts buffers for the whole process, so those still alive before a reset are counted after it.
long Host::liveBuffers() const { return liveResbufs(); }

long Host::strayReleases() const { return vt::sim::strayReleases(); }

// Replaces all three sinks at once; an empty one switches that output off.
void Host::setOutput(Sink commandLine, Sink alert, Sink fail) {
    state_->commandLineSink = std::move(commandLine);
    state_->alertSink = std::move(alert);
    state_->failSink = std::move(fail);
}

const std::wstring& Host::commandLine() const { return state_->commandLine; }
const std::vector<std::wstring>& Host::alerts() const { return state_->alerts; }
const std::vector<std::wstring>& Host::failures() const { return state_->failures; }

int Host::linkedModuleRefs() const { return linkedRefs(); }

Registry& Host::registry() { return processRegistry(); }

Host::State& Host::state() { return *state_; }

}  // namespace vt::sim
