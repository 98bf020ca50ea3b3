// Quantity records: record lines, their fields, their key order, and the
// reading of a whole record file into a sorted array.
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

// Splits a record (without its line end): the key is the text before the
// first space, or the whole record when it has none (then quantity and index
// are 0). The quantity is read from the text between the first and the
// second space, the index from the text after the second space.
RecordFields splitRecordLine(std::string_view record);

// A decimal number in the "C" locale at the start of |text|: optional white
// space, optional sign, digits with an optional point (at least one digit),
// an optional exponent; reading stops at the first character that cannot
// continue the number. 0 when |text| does not begin with such a number or
// its value is not finite. No hexadecimal, no inf, no nan.
double parseQuantity(std::string_view text);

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

// One record of an array: its sort form, its fields.
struct Record {
    std::string_view form;
    std::string_view key;
    double quantity = 0.0;
    std::int32_t index = 0;
};

// -1 when |a| sorts before |b|, 1 when after, 0 when form and key are both
// equal: sort forms first, then key texts (unsigned character codes; a text
// that ends first sorts first).
int compareRecordKeys(const Record& a, const Record& b);

// The records of one file's text, with their sort forms, computed once each.
// Keys view into the text the array was read from, which must outlive it.
struct RecordArray {
    std::string forms;
    std::vector<Record> records;
};

// Reads every non-empty line of |text| as a record, to the end of the text.
// Memory is taken once, in proportion to the text. May throw std::bad_alloc.
void readRecordLines(std::string_view text, RecordArray& out);

// Sorts the array in key order; records with equal form and key keep their
// order in the file.
void sortRecords(RecordArray& array);

}  // namespace vt
