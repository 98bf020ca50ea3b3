// Grouping items by key number in one counting pass: the step the
// per-file sums and the catalogue share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "sumsort/sizes.h"

namespace vt {

// Groups the items 0 .. count - 1 by keyOf(i) (below |keys|): afterwards
// the values valueOf(i) of the items of key k stand in values[first[k] ..
// first[k + 1] - 1], in item order. May throw std::bad_alloc, or
// std::length_error for 2^32 items or more.
template <typename First, typename Values, typename KeyOf, typename ValueOf>
void groupByKey(std::size_t count, std::size_t keys, KeyOf&& keyOf, ValueOf&& valueOf, First& first,
                Values& values) {
    if (count >= 0xFFFFFFFFu) throw std::length_error("too many items");
    first.assign(sizeSum(keys, 1), 0);
    for (std::size_t i = 0; i < count; ++i) ++first[keyOf(i) + 1];
    for (std::size_t k = 1; k <= keys; ++k) first[k] += first[k - 1];
    values.resize(count);
    // Each key's cursor is its entry in |first|, one place on: placing moves
    // it from the start of the key to the start of the next.
    for (std::size_t i = 0; i < count; ++i) values[first[keyOf(i)]++] = valueOf(i);
    for (std::size_t k = keys; k > 0; --k) first[k] = first[k - 1];
    first[0] = 0;
}

}  // namespace vt
