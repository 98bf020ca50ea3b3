// Ownership helpers over host lists, so that no handler can leak one.
//
// ResbufList owns a list obtained from the host and releases it with
// sds_relrb when it goes out of scope. Every value a handler hands to the
// host goes through sds_buildlist and one of these owners.
//
// build and putSymbol take the items of sds_buildlist's variable argument
// list and accept, at compile time, only what the host reads back from it:
// an int (a type code, or an RTSHORT or RTLONG value; a short widens to
// it), a double (RTREAL), a wide string (RTSTR) and a point (RTPOINT,
// RT3DPOINT). Anything else (a long, a float, a std::wstring, an OdString)
// does not compile.
#pragma once

#include <concepts>
#include <cstdint>
#include <type_traits>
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
    // The place that sds_getsym and sds_invoke fill; frees what is held first.
    sds_resbuf** out() {
        reset();
        return &head_;
    }

  private:
    sds_resbuf* head_ = nullptr;
};

// RTLONG values are read back as std::int32_t, which is int here.
static_assert(std::is_same_v<std::int32_t, int>);

// A type that reaches sds_buildlist as the host reads it back, after the
// promotions of a variable argument list.
template <typename T>
concept ListItem =
    std::same_as<T, int> || std::same_as<T, short> ||
    (std::is_enum_v<T>&& std::same_as<std::underlying_type_t<T>, int>) ||
    std::same_as<T, double> || std::same_as<T, const wchar_t*> || std::same_as<T, wchar_t*> ||
    std::same_as<T, const sds_real*> || std::same_as<T, sds_real*>;

// Builds a list with sds_buildlist and owns it: build(RTSTR, L"x", RTNONE).
template <ListItem... Items>
ResbufList build(int first, Items... rest) {
    return ResbufList(sds_buildlist(first, rest...));
}

// Sets a Lisp symbol from a freshly built value and releases the value at
// once. Returns what sds_putsym answered, or RTERROR if the value could not
// be built.
template <ListItem... Items>
int putSymbol(const wchar_t* name, int first, Items... rest) {
    ResbufList value = build(first, rest...);
    if (!value) return RTERROR;
    return sds_putsym(name, value.get());
}

}  // namespace vt
