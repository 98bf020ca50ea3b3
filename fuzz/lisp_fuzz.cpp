// The host command's Lisp: a form of at most 256 bytes (UTF-8) read,
// evaluated and printed in a fresh simulated host.
//
// Checks: every outcome is a value or a Lisp error with a message, never a
// crash, a hang on the stack or an exception out of the host; no result
// buffer is left alive; a value's printed form reads back to the same
// printed form (values holding functions, whose printed form is not Lisp,
// aside). Inputs that name `load` are skipped: it would read the machine's
// files.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/path.h"
#include "simhost/simhost.h"

namespace {

using vt::sim::Host;
using vt::sim::Value;
using vt::sim::ValuePtr;

constexpr std::size_t kMaxForm = 256;

void require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// Whether |v| prints as Lisp that reads back: no function in it and no
// deeper than the reader takes.
bool readable(const ValuePtr& v) {
    struct Open {
        const Value* value;
        std::size_t depth;
    };
    std::vector<Open> pending{{v.get(), 0}};
    while (!pending.empty()) {
        const Open top = pending.back();
        pending.pop_back();
        if (top.value == nullptr) continue;
        if (top.value->kind == Value::Kind::Function || top.value->kind == Value::Kind::External)
            return false;
        if (top.depth > 900) return false;
        if (top.value->kind == Value::Kind::List)
            for (const ValuePtr& item : top.value->items)
                pending.push_back({item.get(), top.depth + 1});
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size < kMaxForm ? size : kMaxForm);
    std::wstring source = vt::platform::fromUtf8(bytes);
    std::wstring folded = source;
    for (wchar_t& c : folded)
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    if (folded.find(L"LOAD") != std::wstring::npos) return 0;

    Host& host = Host::instance();
    host.reset();
    Host::EvalResult result = host.eval(source);
    require(result.ok || !result.error.empty(), "an error has a message");
    require(host.liveBuffers() == 0, "no result buffer left alive");
    if (!result.ok || !result.value || !readable(result.value)) {
        host.reset();
        return 0;
    }
    const std::wstring printed = vt::sim::print(result.value);
    host.reset();
    Host::EvalResult again = host.eval(L"(quote " + printed + L")");
    require(again.ok, "a printed value reads back");
    require(again.value && vt::sim::print(again.value) == printed,
            "a printed value reads back to the same printed form");
    host.reset();
    return 0;
}
