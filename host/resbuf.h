// Ownership helpers over host lists, so that no handler can leak one.
//
// ResbufList owns a list obtained from the host and releases it with
// sds_relrb when it goes out of scope. Every value a handler hands to the
// host goes through sds_buildlist and one of these owners.
#pragma once

#include <utility>

#include "host/sds.h"

namespace vt {

class ResbufList {
  public:
    ResbufList() = default;
    explicit ResbufList(sds_resbuf* head) : head_(head) {}
    ResbufList(const ResbufList&) = delete;
    ResbufList& operator=(const ResbufList&) = delete;
    ResbufList(ResbufList&& other) noexcept : head_(std::exchange(other.head_, nullptr)) {}
    ResbufList& operator=(ResbufList&& other) noexcept {
        if (this != &other) reset(std::exchange(other.head_, nullptr));
        return *this;
    }
    ~ResbufList() { reset(); }

    sds_resbuf* get() const { return head_; }
    explicit operator bool() const { return head_ != nullptr; }
    // Frees the current list and takes ownership of |head|.
    void reset(sds_resbuf* head = nullptr) {
        if (head_ != nullptr) sds_relrb(head_);
        head_ = head;
    }
    // Gives up ownership without releasing.
    sds_resbuf* release() { return std::exchange(head_, nullptr); }
    // The place that sds_getsym and sds_invoke fill; frees what is held first.
    sds_resbuf** out() {
        reset();
        return &head_;
    }

  private:
    sds_resbuf* head_ = nullptr;
};

// Builds a list with sds_buildlist and owns it: build(RTSTR, L"x", RTNONE).
template <typename... Items>
ResbufList build(int first, Items... rest) {
    return ResbufList(sds_buildlist(first, rest...));
}

// Sets a Lisp symbol from a freshly built value and releases the value at
// once. Returns what sds_putsym answered, or RTERROR if the value could not
// be built.
template <typename... Items>
int putSymbol(const wchar_t* name, int first, Items... rest) {
    ResbufList value = build(first, rest...);
    if (!value) return RTERROR;
    return sds_putsym(name, value.get());
}

}  // namespace vt
