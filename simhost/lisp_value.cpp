/*
 * Makes the shared, constant values of the simulated Lisp, releases nested ones, and converts
 * values to chains of result buffers and back. On the way out, toResbufChain hands each value to
 * appendValue, whose builder adds buffers behind a moving tail. On the way in, fromResbuf keeps a
 * stack of the lists still open. An empty list becomes nil in both the reader's and the buffers'
 * direction, because both build their lists through list().
 */
#include "simhost/lisp_value.h"

#include <algorithm>
#include <iterator>
#include <limits>

#include "simhost/internal.h"

namespace vt::sim {
namespace {

ValuePtr make(Value::Kind kind) {
    auto v = std::make_shared<Value>();
    v->kind = kind;
    return v;
}

// Appends the buffers of one atom (not a list) after |tail|.
sds_resbuf* appendAtom(sds_resbuf* tail, const ValuePtr& v) {
    auto link = [&tail](sds_resbuf* rb) {
        tail->rbnext = rb;
        tail = rb;
    };
    if (!v || isNil(v)) {
        link(newBuffer(RTNIL));
        return tail;
    }
    switch (v->kind) {
        case Value::Kind::T:
            link(newBuffer(RTT));
            break;
        case Value::Kind::Int:
            // The bounds are included: 32767 goes out as RTSHORT and 32768 as RTLONG. fromResbuf
            // turns both codes back into Int, so a round trip does not show which was used.
            if (v->integer >= std::numeric_limits<short>::min() &&
                v->integer <= std::numeric_limits<short>::max()) {
                link(newBuffer(RTSHORT));
                tail->resval.rint = static_cast<short>(v->integer);
            } else {
                link(newBuffer(RTLONG));
                tail->resval.rlong = v->integer;
            }
            break;
        case Value::Kind::Real:
            link(newBuffer(RTREAL));
            tail->resval.rreal = v->real;
            break;
        default:  // strings, symbols and functions by their text
            // Only the text survives, so a symbol that makes the round trip comes back from
            // fromResbuf as a string. The buffer is linked before its text is made: if newText
            // throws, toResbufChain still reaches the buffer and frees it.
            link(newBuffer(RTSTR));
            tail->resval.rstring = newText(v->text);
            break;
    }
    return tail;
}

// Appends the buffers of |v| after |tail|; returns the new tail.
sds_resbuf* appendValue(sds_resbuf* tail, const ValuePtr& v) {
    struct Builder {
        sds_resbuf* tail;
        void atom(const ValuePtr& value) { tail = appendAtom(tail, value); }
        void open() { link(RTLB); }
        void between() {}
        void close() { link(RTLE); }
        bool done() const { return false; }
        void link(int type) {
            tail->rbnext = newBuffer(type);
            tail = tail->rbnext;
        }
    } builder{tail};
    walk(v, builder);
    return builder.tail;
}

}  // namespace

// Works through a flat list of elements still to release. A value with no other owner has its own
// elements moved to that list first, so its destructor finds items empty and returns at once; a
// shared value only loses one reference.
Value::~Value() {
    if (items.empty()) return;
    std::vector<ValuePtr> pending = std::move(items);
    while (!pending.empty()) {
        ValuePtr last = std::move(pending.back());
        pending.pop_back();
        // Values are made mutable and handed out as const; the last owner may
        // take the elements over before the value goes.
        if (last.use_count() != 1 || last->items.empty()) continue;
        auto& inner = const_cast<Value&>(*last).items;
        // The moves below must not allocate, so room is found beforehand. For lists nested one in
        // another with a single element each, popping leaves pending empty with room for at least
        // one, and the next element moves in without new memory.
        if (pending.capacity() - pending.size() < inner.size()) {
            if (inner.capacity() - inner.size() >= pending.size()) {
                // The elements still to release fit in the inner list's room.
                std::move(pending.begin(), pending.end(), std::back_inserter(inner));
                pending.clear();
                // After the swap pending holds both sets of elements and inner is empty, so
                // nothing is left for the destructor of last to walk.
                pending.swap(inner);
                continue;
            }
            try {
                pending.reserve(std::max(pending.size() + inner.size(), 2 * pending.capacity()));
            } catch (...) {
                continue;  // no memory to take them over: |last| releases its own
            }
        }
        std::move(inner.begin(), inner.end(), std::back_inserter(pending));
        inner.clear();
    }
}

ValuePtr nil() {
    static const ValuePtr value = make(Value::Kind::Nil);
    return value;
}

ValuePtr t() {
    static const ValuePtr value = make(Value::Kind::T);
    return value;
}

// A second Nil object, told from nil() by its address alone: isNil holds for both, isVoid just for
// this one. It must stay a separate object, and copying the pointer keeps the distinction while a
// trip through result buffers loses it.
ValuePtr voidValue() {
    static const ValuePtr value = make(Value::Kind::Nil);
    return value;
}

bool isVoid(const ValuePtr& v) { return v == voidValue(); }

ValuePtr integer(std::int32_t v) {
    auto out = std::make_shared<Value>();
    out->kind = Value::Kind::Int;
    out->integer = v;
    return out;
}

ValuePtr real(double v) {
    auto out = std::make_shared<Value>();
    out->kind = Value::Kind::Real;
    out->real = v;
    return out;
}

ValuePtr string(std::wstring_view v) {
    auto out = std::make_shared<Value>();
    out->kind = Value::Kind::Str;
    out->text = v;
    return out;
}

ValuePtr stringOf(std::wstring&& text) {
    auto out = std::make_shared<Value>();
    out->kind = Value::Kind::Str;
    out->text = std::move(text);
    return out;
}

ValuePtr symbol(std::wstring_view name) {
    auto out = std::make_shared<Value>();
    out->kind = Value::Kind::Sym;
    out->text = name;
    return out;
}

ValuePtr list(std::vector<ValuePtr> items) {
    // Both () in source text and RTLB directly followed by RTLE therefore yield the shared nil.
    if (items.empty()) return nil();
    auto out = std::make_shared<Value>();
    out->kind = Value::Kind::List;
    out->items = std::move(items);
    return out;
}

bool isNil(const ValuePtr& v) {
    // The null test comes first, so callers can use isNil as the guard before they read v->kind.
    return !v || v->kind == Value::Kind::Nil || (v->kind == Value::Kind::List && v->items.empty());
}

sds_resbuf* toResbuf(const ValuePtr& v) { return toResbufChain({v}); }

sds_resbuf* toResbufChain(const std::vector<ValuePtr>& values) {
    // A dummy first node spares the builder a special case for the first buffer. It lives on the
    // stack, so only what follows it is returned or freed; without values the result is null.
    sds_resbuf head{};
    sds_resbuf* tail = &head;
    try {
        for (const ValuePtr& v : values) tail = appendValue(tail, v);
    } catch (...) {
        freeChain(head.rbnext);  // the buffers built before memory ran out
        throw;
    }
    return head.rbnext;
}

bool fromResbuf(const sds_resbuf* chain, std::vector<ValuePtr>* values) {
    // open[0] collects the top level and each RTLB adds a list above it. For RTLB, RTSHORT 1, RTLE
    // the stack grows to two, takes the 1, then shrinks to one, which now holds the list (1).
    std::vector<std::vector<ValuePtr>> open(1);
    for (const sds_resbuf* rb = chain; rb != nullptr; rb = rb->rbnext) {
        std::vector<ValuePtr>& into = open.back();
        switch (rb->restype) {
            case RTSHORT:
                into.push_back(integer(rb->resval.rint));
                break;
            case RTLONG:
                into.push_back(integer(rb->resval.rlong));
                break;
            case RTREAL:
            case RTANG:
            case RTORINT:
                into.push_back(real(rb->resval.rreal));
                break;
            case RTSTR:
                into.push_back(string(rb->resval.rstring ? rb->resval.rstring : L""));
                break;
            case RTPOINT:
            case RT3DPOINT: {
                std::vector<ValuePtr> coords;
                for (int i = 0; i < (rb->restype == RTPOINT ? 2 : 3); ++i)
                    coords.push_back(real(rb->resval.rpoint[i]));
                into.push_back(list(std::move(coords)));
                break;
            }
            case RTNIL:
                into.push_back(nil());
                break;
            case RTT:
                into.push_back(t());
                break;
            case RTLB:
                // This can move the stack's elements, so the reference into is not valid from here
                // to the next turn of the loop.
                open.emplace_back();
                break;
            case RTLE: {
                // With only the top level open, there is no list for this RTLE to close.
                if (open.size() < 2) return false;
                ValuePtr done = list(std::move(open.back()));
                open.pop_back();
                open.back().push_back(done);
                break;
            }
            default:
                return false;
        }
    }
    // Anything above the top level is an RTLB that was never closed; *values is left as it was.
    if (open.size() != 1) return false;
    *values = std::move(open.front());
    return true;
}

}  // namespace vt::sim
