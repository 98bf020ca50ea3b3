// The host command's Lisp: a form of at most 256 bytes (UTF-8) read,
// evaluated and printed in a fresh simulated host with the plug-in loaded,
// so that forms call its four Lisp functions with arguments of any shape.
// The plug-in's files are a file system that has none.
//
// Checks: every outcome is a value or a Lisp error with a message, never a
// crash, a hang on the stack or an exception out of the host; no result
// buffer is left alive; a value's printed form reads back to the same
// printed form (values holding functions, whose printed form is not Lisp,
// aside). Inputs that name `load` are skipped: it would read the machine's
// files.
//
// An input that starts with byte 1 or 2 runs its form (after two more
// bytes, n) under failing allocations: the n-th allocation of the
// evaluation fails (1), or every one from the n-th (2). The outcome is then
// an error, or the value the form gives with memory enough (or nil, where
// the plug-in's own allocation failed and it returned as it does): a
// request that ran out of memory never makes a call answer otherwise.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "module/exports.h"
#include "platform/fs.h"
#include "platform/path.h"
#include "simhost/simhost.h"
#include "startup/startup.h"

namespace {

// Allocations fail while |armed|: the |at|-th from arming, once or from then on.
struct AllocationFaults {
    bool armed = false;
    bool persistent = false;
    unsigned long at = 0;
    unsigned long seen = 0;
    unsigned long fired = 0;
    bool strikes() {
        if (!armed) return false;
        ++seen;
        const bool fails = persistent ? seen >= at : seen == at;
        fired += fails;
        return fails;
    }
} faults;

void* allocate(std::size_t size) {
    if (faults.strikes()) return nullptr;
    return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

void* operator new(std::size_t size) {
    if (void* p = allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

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

namespace {

// No file opens, none can be made.
class NoFiles final : public vt::platform::FileSystem {
  public:
    std::unique_ptr<vt::platform::ReadableFile> openForReading(std::wstring_view) override {
        return nullptr;
    }
    std::unique_ptr<vt::platform::WritableFile> createForWriting(std::wstring_view) override {
        return nullptr;
    }
    std::unique_ptr<vt::platform::WritableFile> createNew(std::wstring_view) override {
        return nullptr;
    }
    bool replace(std::wstring_view, std::wstring_view) override { return false; }
    bool remove(std::wstring_view) override { return false; }
    bool removeUnheld(std::wstring_view) override { return false; }
    std::vector<std::wstring> namesBeside(std::wstring_view) override { return {}; }
};

// A fresh host with the plug-in loaded into it.
Host& freshHost() {
    static NoFiles noFiles;
    vt::platform::setFileSystem(&noFiles);
    Host& host = Host::instance();
    host.reset();
    vt::moduleFlags() = {};
    host.attachModule(&acrxEntryPoint);
    host.sendLoadRequest();
    return host;
}

struct Outcome {
    bool ok = false;
    bool hasValue = false;
    std::wstring printed;  // of the value, when there is one that prints
};

Outcome evaluate(Host& host, const std::wstring& source, bool underFaults) {
    faults.seen = faults.fired = 0;
    faults.armed = underFaults;
    Host::EvalResult result = host.eval(source);
    faults.armed = false;
    require(result.ok || !result.error.empty() || faults.fired > 0,
            "an error has a message (when there was memory for it)");
    require(host.liveBuffers() == 0, "no result buffer left alive");
    Outcome out{result.ok, result.ok && result.value, {}};
    if (out.hasValue && !vt::sim::tryPrint(result.value, &out.printed)) out.printed = L"<large>";
    if (out.hasValue && readable(result.value) && out.printed != L"<large>") {
        host.reset();
        Host::EvalResult again = host.eval(L"(quote " + out.printed + L")");
        require(again.ok, "a printed value reads back");
        require(again.value && vt::sim::print(again.value) == out.printed,
                "a printed value reads back to the same printed form");
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::size_t skip = 0;
    if (size >= 3 && (data[0] == 1 || data[0] == 2)) {
        faults.persistent = data[0] == 2;
        faults.at =
            1 + (static_cast<unsigned long>(data[1]) | (static_cast<unsigned long>(data[2]) << 8));
        skip = 3;
    }
    const std::size_t length = size - skip < kMaxForm ? size - skip : kMaxForm;
    const std::string bytes(reinterpret_cast<const char*>(data) + skip, length);
    std::wstring source = vt::platform::fromUtf8(bytes);
    std::wstring folded = source;
    for (wchar_t& c : folded)
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    if (folded.find(L"LOAD") != std::wstring::npos) return 0;

    const Outcome plain = evaluate(freshHost(), source, false);
    if (skip != 0) {
        const Outcome struck = evaluate(freshHost(), source, true);
        if (struck.ok && faults.fired > 0) {
            require(plain.ok, "a form that fails with memory enough fails without");
            require(struck.printed == plain.printed || !struck.hasValue || struck.printed == L"nil",
                    "memory that ran out never makes a call answer otherwise");
        }
    }
    Host::instance().reset();
    return 0;
}
