// A whole record file read into its keys and records, and the keys put in
// key order (records.h).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "sumsort/records.h"

namespace vt {

// The records of one file's text grouped by key. Keys and forms view into
// the text the array was read from, which must outlive it, and into |forms|.
struct RecordArray {
    std::vector<char> forms;
    std::vector<RecordKey> keys;       // in first appearance; in key order once sorted
    std::vector<Record> records;       // in file order
    std::vector<std::uint32_t> byKey;  // record numbers, grouped by key
};

// Reads every non-empty line of |text| as a record, to the end of the text,
// and groups the records by key; each key's sort form is computed once.
// Without |keepRecords| only the keys with their sums and counts are kept
// (records and byKey stay empty). |field| says how quantities are read.
// Memory grows in proportion to the text. May throw std::bad_alloc, or
// std::length_error for more than 4,294,967,294 records.
void readRecordLines(std::string_view text, RecordArray& out, bool keepRecords = true,
                     QuantityField field = QuantityField::quantity);

// Puts the keys in key order. Since each key is there once, with its
// records in file order, this is the stable sort of all records by sort
// form and key text.
void sortRecords(RecordArray& array);

}  // namespace vt
