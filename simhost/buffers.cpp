// Result buffer allocation and accounting. Every buffer the host hands out
// is registered until it is freed, so that a release of a buffer that is not
// alive (freed twice, or never the host's) is noticed and ignored.
#include <cstring>
#include <memory>
#include <unordered_set>

#include "simhost/internal.h"

namespace vt::sim {
namespace {

std::unordered_set<const sds_resbuf*>& liveSet() {
    static std::unordered_set<const sds_resbuf*> live;
    return live;
}

long& strayCount() {
    static long count = 0;
    return count;
}

}  // namespace

sds_resbuf* newBuffer(int type) {
    auto rb = std::make_unique<sds_resbuf>();
    rb->rbnext = nullptr;
    rb->restype = static_cast<short>(type);
    liveSet().insert(rb.get());
    return rb.release();
}

wchar_t* newText(std::wstring_view text) {
    auto* out = new wchar_t[text.size() + 1];
    if (!text.empty()) std::memcpy(out, text.data(), text.size() * sizeof(wchar_t));
    out[text.size()] = L'\0';
    return out;
}

void freeChain(sds_resbuf* chain) {
    while (chain != nullptr) {
        auto it = liveSet().find(chain);
        if (it == liveSet().end()) {
            ++strayCount();
            return;
        }
        liveSet().erase(it);
        sds_resbuf* next = chain->rbnext;
        if (chain->restype == RTSTR) delete[] chain->resval.rstring;
        delete chain;
        chain = next;
    }
}

long liveResbufs() { return static_cast<long>(liveSet().size()); }

long strayReleases() { return strayCount(); }

}  // namespace vt::sim
