// The evaluator: special forms, user functions (dynamic scope, as in
// AutoLISP), and the calls of the module's functions.
#include <optional>

#include "simhost/internal.h"

namespace vt::sim {
namespace {

using State = Host::State;

// Counts levels of evaluation, not of function calls. An ordinary call takes two, one in
// evaluate() and one in apply(), so a function whose body directly calls itself gets 500 calls
// deep before the error.
constexpr int kMaxDepth = 1000;

// Holds one level of depth for as long as it is in scope, and gives it back on a normal return and
// on an exception alike.
class DepthGuard {
  public:
    explicit DepthGuard(State& state) : state_(state) {
        if (++state_.depth > kMaxDepth) {
            // The destructor does not run when the constructor throws, so the level must be given
            // back here or the depth would stay too high for later evaluations.
            --state_.depth;
            lispError(L"stack overflow");
        }
    }
    ~DepthGuard() { --state_.depth; }
    // A copy would give the same level back twice.
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

  private:
    State& state_;
};

// Null means unbound, which is not the same as bound to nil. callUser relies on the difference to
// put symbols back as they were.
ValuePtr lookup(const State& state, std::wstring_view name) {
    auto it = state.symbols.find(fold(name));
    return it == state.symbols.end() ? nullptr : it->second;
}

// A null |value| removes the binding. The "no value" marker is stored as plain nil, so reading the
// variable later does not look like a call that returned nothing.
void bindSymbol(State& state, std::wstring_view name, const ValuePtr& value) {
    std::wstring folded = fold(name);
    if (value)
        state.symbols[folded] = isVoid(value) ? nil() : value;
    else
        state.symbols.erase(folded);
}

const std::wstring& symbolName(const ValuePtr& v, const wchar_t* what) {
    if (!v || v->kind != Value::Kind::Sym) lispError(std::wstring(L"bad argument type: ") + what);
    return v->text;
}

// The function's items hold the parameters, then the locals, then the body. With one parameter and
// one local, |bound| is 2 and the body starts at items[2]. Scope is dynamic: the names are rebound
// in the one symbol table for the length of the call, so functions called from the body see them
// too.
ValuePtr callUser(State& state, const ValuePtr& fn, const std::vector<ValuePtr>& args) {
    if (args.size() < fn->paramCount) lispError(L"too few arguments");
    if (args.size() > fn->paramCount) lispError(L"too many arguments");
    const std::size_t bound = fn->paramCount + fn->localCount;
    std::vector<std::pair<std::wstring, ValuePtr>> saved;
    saved.reserve(bound);
    for (std::size_t i = 0; i < bound; ++i) {
        const std::wstring& name = fn->items[i]->text;
        // All old values are read before any name is rebound, so a name listed twice saves the
        // caller's value both times.
        saved.emplace_back(name, lookup(state, name));
    }
    // Locals are unbound rather than set to nil; evaluating an unbound symbol gives nil all the
    // same.
    for (std::size_t i = 0; i < bound; ++i)
        bindSymbol(state, fn->items[i]->text, i < fn->paramCount ? args[i] : nullptr);
    auto restore = [&] {
        for (auto it = saved.rbegin(); it != saved.rend(); ++it)
            bindSymbol(state, it->first, it->second);
    };
    ValuePtr result = nil();
    try {
        for (std::size_t i = bound; i < fn->items.size(); ++i)
            result = evaluate(state, fn->items[i]);
    } catch (...) {
        // Errors and cancellations must put the caller's bindings back too, or the function's own
        // values would stay visible after it failed.
        restore();
        throw;
    }
    restore();
    return result;
}

// Hands the call to the module through a frame on the stack: code and arguments go in, and the
// result is read from the same frame. What the entry point itself returns is ignored.
ValuePtr callModule(State& state, const ValuePtr& fn, const std::vector<ValuePtr>& args) {
    if (state.entry == nullptr) lispError(L"no function definition: " + fn->text);
    Frame frame;
    frame.code = fn->integer;
    frame.args = args;
    state.frames.push_back(std::move(frame));
    state.entry(RQSUBR);
    // The frame is looked up again after the call instead of being held by reference, because
    // nested calls may grow the vector and move its elements.
    Frame done = std::move(state.frames.back());
    state.frames.pop_back();
    // Cancellation is tested first, then exhausted memory, and either one discards whatever result
    // the module left.
    if (cancelRequested()) lispError(kCancelled);
    if (done.failed) lispError(kOutOfMemory);
    switch (done.result) {
        case Frame::Result::List:
            return done.value;
        case Frame::Result::Void:
            return voidValue();
        case Frame::Result::None:
            break;
    }
    return nil();
}

// Definitions in the symbol table come before built-ins of the same name. A symbol bound to
// something that cannot be called does not hide the built-in: after (setq list 5), (list 1) still
// works.
ValuePtr apply(State& state, std::wstring_view name, const std::vector<ValuePtr>& args) {
    DepthGuard guard(state);
    const std::wstring folded = fold(name);
    // This copy of the pointer keeps the function alive while it runs, even if its body redefines
    // or unbinds its own name.
    if (ValuePtr fn = lookup(state, folded)) {
        if (fn->kind == Value::Kind::Function) return callUser(state, fn, args);
        if (fn->kind == Value::Kind::External) return callModule(state, fn, args);
    }
    ValuePtr result;
    if (callBuiltin(state, folded, args, &result)) return result;
    lispError(L"no function definition: " + folded);
}

// The name and the parameter list are required, the body is not. Nothing is bound until the whole
// parameter list has been checked.
ValuePtr defineFunction(State& state, const std::vector<ValuePtr>& form) {
    if (form.size() < 3) lispError(L"too few arguments");
    const std::wstring& name = symbolName(form[1], L"symbolp");
    std::vector<ValuePtr> params, locals;
    if (!isNil(form[2])) {
        if (form[2]->kind != Value::Kind::List) lispError(L"bad argument type: listp");
        bool inLocals = false;
        for (const ValuePtr& p : form[2]->items) {
            const std::wstring& pname = symbolName(p, L"symbolp");
            // The first slash separates parameters from locals, so (a / b c) gives one parameter
            // and two locals.
            if (pname == L"/" && !inLocals) {
                inLocals = true;
                continue;
            }
            (inLocals ? locals : params).push_back(p);
        }
    }
    auto fn = std::make_shared<Value>();
    fn->kind = Value::Kind::Function;
    fn->text = name;
    fn->paramCount = params.size();
    fn->localCount = locals.size();
    // The counts are taken above because this move empties |params|.
    fn->items = std::move(params);
    fn->items.insert(fn->items.end(), locals.begin(), locals.end());
    fn->items.insert(fn->items.end(), form.begin() + 3, form.end());
    bindSymbol(state, name, fn);
    return symbol(name);
}

// |head| must be folded. An empty optional tells evaluate() that this is an ordinary call, whose
// arguments are then evaluated; the forms here get theirs unevaluated.
std::optional<ValuePtr> specialForm(State& state, const std::wstring& head,
                                    const std::vector<ValuePtr>& form) {
    if (head == L"QUOTE") {
        if (form.size() != 2)
            lispError(form.size() < 2 ? L"too few arguments" : L"too many arguments");
        return form[1];
    }
    if (head == L"SETQ") {
        // With the SETQ itself counted, complete pairs make an odd size: (setq a 1 b 2) has 5
        // elements. A missing last value is noticed before any variable is changed.
        if (form.size() < 3 || form.size() % 2 == 0) lispError(L"too few arguments");
        ValuePtr value;
        for (std::size_t i = 1; i + 1 < form.size(); i += 2) {
            const std::wstring& name = symbolName(form[i], L"symbolp");
            // Pairs are handled in order, so a later value can use a variable set earlier in the
            // same form. If it fails, the earlier ones stay set.
            value = evaluate(state, form[i + 1]);
            bindSymbol(state, name, value);
        }
        return isVoid(value) ? nil() : value;
    }
    if (head == L"DEFUN") return defineFunction(state, form);
    if (head == L"PROGN") {
        ValuePtr value = nil();
        for (std::size_t i = 1; i < form.size(); ++i) value = evaluate(state, form[i]);
        return value;
    }
    if (head == L"IF") {
        if (form.size() < 3) lispError(L"too few arguments");
        if (form.size() > 4) lispError(L"too many arguments");
        if (!isNil(evaluate(state, form[1]))) return evaluate(state, form[2]);
        return form.size() == 4 ? evaluate(state, form[3]) : nil();
    }
    return std::nullopt;
}

}  // namespace

[[noreturn]] void lispError(std::wstring message) { throw LispError{std::move(message)}; }

// Cancellation is polled for each form, atoms included, so a long run of interpreted code stops at
// its next step.
ValuePtr evaluate(State& state, const ValuePtr& form) {
    if (cancelRequested()) lispError(kCancelled);
    if (isNil(form)) return nil();
    if (form->kind == Value::Kind::Sym) {
        ValuePtr value = lookup(state, form->text);
        // An unbound symbol is no error; it evaluates to nil.
        return value ? value : nil();
    }
    if (form->kind != Value::Kind::List) return form;
    const ValuePtr& head = form->items.front();
    if (head->kind != Value::Kind::Sym) lispError(L"bad function: " + shownValue(head));
    // Taken for lists alone, since symbols and constants do not recurse.
    DepthGuard guard(state);
    if (auto special = specialForm(state, fold(head->text), form->items)) return *special;
    std::vector<ValuePtr> args;
    args.reserve(form->items.size() - 1);
    for (std::size_t i = 1; i < form->items.size(); ++i) {
        ValuePtr arg = evaluate(state, form->items[i]);
        // A call that returned "no value" passes plain nil on as an argument.
        args.push_back(isVoid(arg) ? nil() : arg);
    }
    return apply(state, head->text, args);
}

ValuePtr callByName(State& state, std::wstring_view name, const std::vector<ValuePtr>& args) {
    return apply(state, name, args);
}

}  // namespace vt::sim
