// Quantity records: the quantity field, and the key order.
//
// A record line is one line of a quantity file without its line end: a key
// of characters other than the space, then, after a single space, a decimal
// quantity; the text from the next space on is of no meaning. An empty line
// is no record.
//
// Key order: keys are ordered by their sort form (see keySortForm),
// compared character by character as unsigned codes, then by the key text
// itself. So the order is total and the same on every run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vt {

// A decimal number in the "C" locale at the start of |text|: optional white
// space, optional sign, digits with an optional point (at least one digit),
// an optional exponent; reading stops at the first character that cannot
// continue the number. 0 when |text| does not begin with such a number or
// its value is not finite. No hexadecimal, no inf, no nan.
double parseQuantity(std::string_view text);

// A sum as its two-decimal text holds it: "inf" and "-inf" (a sum beyond
// the range of double, as formatTwoDecimals writes it) are that infinity;
// any other text is read by parseQuantity.
double parseSum(std::string_view text);

// The sort form of the record's key (the record's text up to its first
// space):
// - a key whose last character has a code above '9' has a suffix (12a);
// - a key that, without its suffix, is shorter than 3 characters gets '!'
//   in front up to that width (7 -> !!7, 12a -> !12a);
// - among the first three characters, '!' is passed over; if the first
//   other one is '0', it and all before it become 'z' (05 -> zz5);
// - a key without a suffix gets a closing "0" (7 -> !!70).
// The empty key's form is "!!!0".
std::string keySortForm(std::string_view record);

// The sort form of |key| (a key, not a record) in two parts, for ordering
// keys without making their forms. Its head: its first 8 characters packed
// big-endian (zeros after a shorter form), so that comparing heads compares
// those characters.
std::uint64_t keySortHead(std::string_view key);

// And what follows them: the key's characters |chars|, then, when
// |closing|, the closing "0".
struct KeySortRest {
    std::string_view chars;
    bool closing;
};
KeySortRest keySortRest(std::string_view key);

// Compares the rests of two sort forms as their characters compare: below
// 0, 0 or above 0.
int compareSortRests(const KeySortRest& a, const KeySortRest& b);

}  // namespace vt
