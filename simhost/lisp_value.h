// Values of the simulated host's Lisp, their printed form, and their
// conversion to and from result buffer lists.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/sds.h"
#include "simhost/api.h"

namespace vt::sim {

struct Value;
using ValuePtr = std::shared_ptr<const Value>;

struct VT_SIM_API Value {
    enum class Kind { Nil, T, Int, Real, Str, Sym, List, Function, External };
    Kind kind = Kind::Nil;
    std::int32_t integer = 0;     // Int; External: the module's function code
    double real = 0.0;            // Real
    std::wstring text;            // Str: the text; Sym, Function, External: the name
    std::vector<ValuePtr> items;  // List: the elements; Function: params, locals, body
    std::size_t paramCount = 0;   // Function: items[0..paramCount) are the parameters
    std::size_t localCount = 0;   // Function: then the locals, then the body forms

    Value() = default;
    Value(const Value&) = default;
    Value& operator=(const Value&) = default;
    // Releasing a value releases the elements no other value holds without
    // recursion, so that a list nested to any depth can be freed.
    ~Value();
};

VT_SIM_API ValuePtr nil();
VT_SIM_API ValuePtr t();
VT_SIM_API ValuePtr integer(std::int32_t v);
VT_SIM_API ValuePtr real(double v);
VT_SIM_API ValuePtr string(std::wstring_view v);
VT_SIM_API ValuePtr symbol(std::wstring_view name);
VT_SIM_API ValuePtr list(std::vector<ValuePtr> items);
VT_SIM_API bool isNil(const ValuePtr& v);

// The Lisp print form (prin1), of lists nested to any depth: integers in
// decimal; reals in the shortest form that reads back as the same double,
// always with a point or an exponent; strings quoted, with \" and \\ for
// their quotes and backslashes; lists in parentheses with single spaces;
// nil as nil.
VT_SIM_API std::wstring print(const ValuePtr& v);
// The print form into |*out|, or false when it is longer than kPrintLimit
// or there is not memory enough for it.
// Nothing is thrown, so that a caller in another module can tell.
VT_SIM_API bool tryPrint(const ValuePtr& v, std::wstring* out) noexcept;

// The longest print form the host writes (in characters). A value that
// would print longer (lists that share their elements print far larger
// than they are) is refused whole, with kTooLargeToPrint and before any
// of it is written, whichever function prints it.
inline constexpr std::uint64_t kPrintLimit = std::uint64_t{1} << 28;
inline constexpr const wchar_t* kTooLargeToPrint =
    L"out of memory: the value is too large to print";

// The errors of the host's Lisp that are not about the program: memory
// ran out, and Ctrl-C.
inline constexpr const wchar_t* kOutOfMemory = L"out of memory";
inline constexpr const wchar_t* kCancelled = L"Function cancelled";

// Writes the print form (|quoted|) or the princ form of |v| piece by piece,
// each piece a few thousand characters at most, through |write|, which
// answers false to stop. Nothing is thrown.
enum class PrintOutcome { Printed, TooLarge, Cancelled, OutOfMemory, Stopped };
using PieceWriter = bool (*)(void* context, std::wstring_view piece);
VT_SIM_API PrintOutcome printPieces(const ValuePtr& v, bool quoted, PieceWriter write,
                                    void* context) noexcept;

// One value as result buffers: a short integer is RTSHORT, others RTLONG;
// a list is RTLB .. RTLE; nil is RTNIL, T is RTT, a symbol RTSTR of its name.
// The buffers are counted as live until sds_relrb frees them.
VT_SIM_API sds_resbuf* toResbuf(const ValuePtr& v);
// A sequence of values as one chain (for argument lists).
VT_SIM_API sds_resbuf* toResbufChain(const std::vector<ValuePtr>& values);
// The values of a chain, top level first; nested RTLB .. RTLE become lists.
// False when the chain is malformed (an RTLE without RTLB, an RTLB without
// RTLE, an unknown code; dotted pairs are not supported). RTPOINT and
// RT3DPOINT become lists of two and three reals.
VT_SIM_API bool fromResbuf(const sds_resbuf* chain, std::vector<ValuePtr>* values);
// Frees a chain built here or by sds_buildlist.
VT_SIM_API void freeChain(sds_resbuf* chain);
// Buffers allocated and not yet freed.
VT_SIM_API long liveResbufs();
// Releases of buffers that were not alive (freed twice, or never handed out
// by the host). They are ignored, and counted here.
VT_SIM_API long strayReleases();

// The text princ writes: strings without quotes or escapes, everything else
// in print form.
VT_SIM_API std::wstring display(const ValuePtr& v);

}  // namespace vt::sim
