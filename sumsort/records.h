// Quantity records: record lines, their fields and their key order; the
// reading of a whole record file into a sorted array is record_array.h.
//
// A record line is one line of a record file without its line end: a key of
// characters other than the space, then, each after a single space, a
// decimal quantity and an optional decimal integer (in the intermediate
// lines of a summation: the file index). An empty line is no record.
//
// Key order: records are ordered by the sort form of their key (see
// keySortForm), compared character by character as unsigned codes, then by
// the key text itself, then by their position in the file. So the order is
// total and the same on every run, and the records of one key are always
// neighbours, in file order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

// The fields of a record line. |key| views into the record.
struct RecordFields {
    std::string_view key;
    double quantity = 0.0;
    std::int32_t index = 0;
};

// How the quantity field of a record is read: as a quantity of a quantity
// file (parseQuantity), or as the sum of an intermediate line (parseSum).
enum class QuantityField { quantity, sum };

// Splits a record (without its line end): the key is the text before the
// first space, or the whole record when it has none (then quantity and index
// are 0). The quantity is read from the text between the first and the
// second space, the index from the text after the second space.
RecordFields splitRecordLine(std::string_view record,
                             QuantityField field = QuantityField::quantity);

// A decimal number in the "C" locale at the start of |text|: optional white
// space, optional sign, digits with an optional point (at least one digit),
// an optional exponent; reading stops at the first character that cannot
// continue the number. 0 when |text| does not begin with such a number or
// its value is not finite. No hexadecimal, no inf, no nan.
double parseQuantity(std::string_view text);

// A sum as an intermediate line holds it: "inf" and "-inf" (a sum beyond
// the range of double, as formatTwoDecimals writes it) are that infinity;
// any other text is read by parseQuantity.
double parseSum(std::string_view text);

// A decimal integer at the start of |text| as the standard text-to-integer
// conversion reads it (white space, optional sign, digits); 0 when there are
// no digits. Values beyond 32 bits are held at the nearest limit.
std::int32_t parseInteger(std::string_view text);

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

// Appends the sort form of |key| (a key, not a record) to |out|.
void appendKeySortForm(std::string& out, std::string_view key);

// A distinct key of a record array: its sort form (the first 8 characters
// also packed big-endian into |head|, for quick comparison), its text, the
// sum of its quantities (added in file order), and its records, which are
// RecordArray::byKey[first] .. byKey[first + count - 1], in file order.
struct RecordKey {
    std::uint64_t head = 0;
    std::string_view form;
    std::string_view key;
    double sum = 0.0;
    std::uint32_t first = 0;
    std::uint32_t count = 0;
};

// The values of one record.
struct Record {
    double quantity = 0.0;
    std::int32_t index = 0;
};

// The first 8 characters of a sort form packed big-endian (zeros after a
// shorter form), so that comparing heads compares those characters.
std::uint64_t sortHead(std::string_view form);

// -1 when |a| sorts before |b|, 1 when after, 0 when form and key are both
// equal: sort forms first, then key texts (unsigned character codes; a text
// that ends first sorts first).
int compareRecordKeys(const RecordKey& a, const RecordKey& b);

}  // namespace vt

// Whole record files read into arrays of keys and records.
#include "sumsort/record_array.h"  // IWYU pragma: export
