// The host Lisp's built-in functions.
#include <cstdint>
#include <limits>
#include <map>
#include <memory>

#include "platform/fs.h"
#include "platform/path.h"
#include "simhost/internal.h"

namespace vt::sim {
namespace {

using State = Host::State;
using Args = std::vector<ValuePtr>;
using Builtin = ValuePtr (*)(State&, const Args&);

// Both bounds are inclusive. A wrong count throws, so once a function has called this it may index
// args up to |least| without looking again.
void arity(const Args& args, std::size_t least, std::size_t most) {
    if (args.size() < least) lispError(L"too few arguments");
    if (args.size() > most) lispError(L"too many arguments");
}

// Does not return, which is why the accessors below can go on to read the field that matches the
// kind they tested.
[[noreturn]] void badType(const wchar_t* what, const ValuePtr& v) {
    lispError(std::wstring(L"bad argument type: ") + what + L" " + shownValue(v));
}

// The reference points into the value itself, so it is good only while the caller's argument list
// keeps that value alive.
const std::wstring& text(const ValuePtr& v) {
    if (v->kind != Value::Kind::Str) badType(L"stringp", v);
    return v->text;
}

bool isNumber(const ValuePtr& v) {
    return v->kind == Value::Kind::Int || v->kind == Value::Kind::Real;
}

double number(const ValuePtr& v) {
    if (!isNumber(v)) badType(L"numberp:", v);
    return v->kind == Value::Kind::Int ? v->integer : v->real;
}

// Nil reads as a list of no elements. The empty vector is static because the result is a reference
// and must outlive the call.
const std::vector<ValuePtr>& items(const ValuePtr& v) {
    static const std::vector<ValuePtr> none;
    if (isNil(v)) return none;
    if (v->kind != Value::Kind::List) badType(L"listp", v);
    return v->items;
}

ValuePtr fnList(State&, const Args& args) { return list(args); }

// Without arguments the loop does not run and the result is an empty string. One argument that is
// not a string fails the whole call.
ValuePtr fnStrcat(State&, const Args& args) {
    std::wstring out;
    for (const ValuePtr& a : args) out += text(a);
    return string(out);
}

// princ, prin1 and print write their argument to the command line piece
// by piece, however long it prints.
ValuePtr writeValue(State& state, const Args& args, bool quoted, const wchar_t* before,
                    const wchar_t* after) {
    arity(args, 0, 1);
    if (args.empty()) return voidValue();
    // The length is measured before the first write. Otherwise PRINT would already have put its
    // newline on the command line when a value proves too long.
    if (printedLength(args[0], quoted, kPrintLimit) > kPrintLimit) lispError(kTooLargeToPrint);
    state.write(before);
    printTo(args[0], quoted, [&state](std::wstring_view piece) { state.write(piece); });
    state.write(after);
    // The argument itself is returned, not its printed text, so a print call can stand inside
    // another expression.
    return args[0];
}

ValuePtr fnPrinc(State& state, const Args& args) {
    return writeValue(state, args, false, L"", L"");
}

ValuePtr fnPrin1(State& state, const Args& args) { return writeValue(state, args, true, L"", L""); }

ValuePtr fnPrint(State& state, const Args& args) {
    return writeValue(state, args, true, L"\n", L" ");
}

ValuePtr fnType(State&, const Args& args) {
    arity(args, 1, 1);
    // Nil is answered ahead of the switch, so it gives nil and not the name of whatever kind it is
    // stored as.
    if (isNil(args[0])) return nil();
    switch (args[0]->kind) {
        case Value::Kind::Int:
            return symbol(L"INT");
        case Value::Kind::Real:
            return symbol(L"REAL");
        case Value::Kind::Str:
            return symbol(L"STR");
        case Value::Kind::List:
            return symbol(L"LIST");
        case Value::Kind::Function:
            return symbol(L"USUBR");
        case Value::Kind::External:
            return symbol(L"EXRXSUBR");
        default:
            return symbol(L"SYM");
    }
}

// The optional second argument is the value to give when loading fails. It also covers errors
// raised by the file's own forms, and the effects of the forms that ran before the error remain.
ValuePtr fnLoad(State& state, const Args& args) {
    arity(args, 1, 2);
    const std::wstring& name = text(args[0]);
    try {
        return loadFile(state, name);
    } catch (const LispError& e) {
        // A cancellation is passed on even when a fallback was given. Swallowing it here would let
        // the evaluation that was told to stop carry on.
        if (args.size() == 2 && e.message != kCancelled) return args[1];
        throw;
    }
}

// Changes a variable that already exists; an unknown name is an error, where GETVAR answers nil.
// The kind is checked for integer variables alone.
ValuePtr fnSetvar(State& state, const Args& args) {
    arity(args, 2, 2);
    auto it = state.sysvars.find(fold(text(args[0])));
    if (it == state.sysvars.end())
        lispError(L"AutoCAD variable setting rejected: " + shownValue(args[0]));
    // This must come before the range check, which reads the integer field of the new value. A
    // variable holding 1 refuses 1.0 here, accepts 32767 and refuses 32768 below.
    if (it->second->kind == Value::Kind::Int && args[1]->kind != Value::Kind::Int)
        badType(L"fixnump:", args[1]);
    // An integer variable is a short, as the host's result buffers carry it.
    if (it->second->kind == Value::Kind::Int &&
        (args[1]->integer < std::numeric_limits<std::int16_t>::min() ||
         args[1]->integer > std::numeric_limits<std::int16_t>::max()))
        lispError(L"AutoCAD variable setting rejected: " + shownValue(args[0]) + L" " +
                  shownValue(args[1]));
    it->second = args[1];
    return args[1];
}

ValuePtr fnGetvar(State& state, const Args& args) {
    arity(args, 1, 1);
    auto it = state.sysvars.find(fold(text(args[0])));
    return it == state.sysvars.end() ? nil() : it->second;
}

ValuePtr fnCar(State&, const Args& args) {
    arity(args, 1, 1);
    const auto& all = items(args[0]);
    return all.empty() ? nil() : all.front();
}

// Builds a new list from the tail, so the cost grows with the length. The list (1 2 3) gives (2
// 3), while a list of one element gives nil, not an empty list.
ValuePtr fnCdr(State&, const Args& args) {
    arity(args, 1, 1);
    const auto& all = items(args[0]);
    return all.size() < 2 ? nil() : list(std::vector<ValuePtr>(all.begin() + 1, all.end()));
}

ValuePtr fnNth(State&, const Args& args) {
    arity(args, 2, 2);
    if (args[0]->kind != Value::Kind::Int) badType(L"fixnump:", args[0]);
    const auto& all = items(args[1]);
    std::int32_t n = args[0]->integer;
    // An index outside the list is no error. With three elements, index 2 gives the last one, and
    // 3 or -1 gives nil. Negative numbers are sorted out before the cast to an unsigned size.
    return n < 0 || static_cast<std::size_t>(n) >= all.size() ? nil()
                                                              : all[static_cast<std::size_t>(n)];
}

ValuePtr fnLength(State&, const Args& args) {
    arity(args, 1, 1);
    return integer(static_cast<std::int32_t>(items(args[0]).size()));
}

// Two numbers compare as doubles, so 1 equals 1.0. Two strings compare exactly, case included.
// Other pairs raise a type error, and since badType does not return, no result is needed after it.
bool equalAtoms(const ValuePtr& a, const ValuePtr& b) {
    if (isNumber(a) && isNumber(b)) return number(a) == number(b);
    if (a->kind == Value::Kind::Str && b->kind == Value::Kind::Str) return a->text == b->text;
    badType(isNumber(a) ? L"numberp:" : L"stringp", isNumber(a) ? b : a);
}

// Each argument is compared with the first, not with its neighbour, and the first mismatch ends
// the comparison before later arguments are looked at. A single argument gives T whatever its
// kind. Passing args.size() as the upper bound means there is no upper limit.
ValuePtr fnEqual(State&, const Args& args) {
    arity(args, 1, args.size());
    for (std::size_t i = 1; i < args.size(); ++i)
        if (!equalAtoms(args[0], args[i])) return nil();
    return t();
}

// Adds as integers until the first real turns up, then as doubles: for 1, 2 and 0.5 the whole part
// reaches 3, is carried over as 3.0, and the result is 3.5. Integers alone wrap, so 2147483647
// plus 1 gives -2147483648; the sum goes through unsigned because signed overflow is undefined in
// C++. No arguments give 0.
ValuePtr fnPlus(State&, const Args& args) {
    bool isReal = false;
    std::int32_t whole = 0;
    double sum = 0.0;
    for (const ValuePtr& a : args) {
        if (!isNumber(a)) badType(L"numberp:", a);
        if (a->kind == Value::Kind::Real && !isReal) {
            isReal = true;
            sum = whole;
        }
        if (isReal)
            sum += number(a);
        else  // 32-bit integers wrap, as the host's do
            whole = static_cast<std::int32_t>(static_cast<std::uint32_t>(whole) +
                                              static_cast<std::uint32_t>(a->integer));
    }
    return isReal ? real(sum) : integer(whole);
}

// Keys must be written in folded form, since the lookup in callBuiltin is an exact match.
const std::map<std::wstring, Builtin>& builtins() {
    static const std::map<std::wstring, Builtin> table = {
        {L"LIST", fnList},     {L"STRCAT", fnStrcat}, {L"PRINC", fnPrinc}, {L"PRIN1", fnPrin1},
        {L"PRINT", fnPrint},   {L"TYPE", fnType},     {L"LOAD", fnLoad},   {L"SETVAR", fnSetvar},
        {L"GETVAR", fnGetvar}, {L"CAR", fnCar},       {L"CDR", fnCdr},     {L"NTH", fnNth},
        {L"LENGTH", fnLength}, {L"=", fnEqual},       {L"+", fnPlus},
    };
    return table;
}

}  // namespace

// |name| must already be folded, as apply() does. When the name is unknown, *result is left
// untouched; errors of the function itself come out as LispError.
bool callBuiltin(State& state, std::wstring_view name, const Args& args, ValuePtr* result) {
    auto it = builtins().find(std::wstring(name));
    if (it == builtins().end()) return false;
    *result = it->second(state, args);
    return true;
}

ValuePtr loadFile(State& state, std::wstring_view fileName) {
    const std::wstring quoted = print(string(fileName));
    // The host's own file access, whatever file system the plug-in is given.
    std::unique_ptr<platform::ReadableFile> file =
        platform::platformFileSystem().openForReading(fileName);
    std::string bytes;
    if (!file || !platform::readAll(*file, bytes, file->size().value_or(0)))
        lispError(L"LOAD failed: " + quoted);
    // A UTF-8 byte order mark is dropped so that it does not become part of the first form.
    // Searching backwards from position 0 tests the start of the file and nothing else.
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
    // Form after form, as the host does: the forms before a bad one have run.
    const std::wstring text = platform::fromUtf8(bytes);
    // Swapping with a temporary gives the memory back, where clear() may keep the capacity.
    std::string().swap(bytes);  // the text alone is kept while it is evaluated
    // The value of the last form is the result; a file without forms gives nil.
    ValuePtr value = nil();
    std::size_t pos = 0;
    while (ValuePtr form = readForm(text, &pos)) value = evaluate(state, form);
    return value;
}

}  // namespace vt::sim
