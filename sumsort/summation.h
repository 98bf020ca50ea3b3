// The summation: sums the quantity file of each stem per key and turns the
// sums into the report, one Lisp list per key.
//
// Files, for the directory prefix D, the set code PR and a stem F:
// - quantity file D F ".e" PR (C:\data\F1.e01), record lines of key and
//   quantity;
// - catalogue D "vyrobky.f" PR, lines ("key" ...) naming each key's text;
// - report file D PR ".tmp". It is emptied first; the first pass appends to
//   it, per quantity file in stem order, one intermediate line
//   "key sum index" per key (the sum with two decimals, the index the stem's
//   position from 0), in key order. The report pass reads them all back,
//   empties the file again and writes, per key in key order, the line
//   ("key"TEXT "c0" .. "cn" "total"): TEXT the catalogue text, c0 .. cn the
//   key's sum per stem (0.00 where a file lacks the key; only when TYP is not
//   0), the total their sum. A double quote or a backslash in the key is
//   written as \" or \\. All values have two decimals (formatTwoDecimals) and
//   are summed as the intermediate lines wrote them; a per-file sum beyond
//   the range of double is written inf (or -inf) and stays infinite.
//
// Failures: a quantity file that cannot be read shows an alert with its name
// (result 1); a report file that cannot be appended to or written during
// the first pass shows an alert with the report file's name (result 1); the
// other stems are still summed. Memory that runs out gives result 2. After
// any failure the report file is left empty (or, when it cannot even be
// emptied, as it was). The catalogue missing, the report file unreadable or
// unwritable in the report pass give result 1 without an alert; a failed
// write never leaves a partial report.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/sds.h"

namespace vt {

enum : int {
    kSummationDone = 0,
    kSummationFileFailed = 1,
    kSummationOutOfMemory = 2,
};

// Runs the summation for the stems |firstStem| and the RTSTR items after it
// (up to the first item of another type), with the report file |reportName|,
// the report type |typ| (0: totals only), the directory prefix |prefix| and
// the set code |pr|. Returns 0, 1 or 2 as above; never throws.
int runSummation(const sds_resbuf* firstStem, std::wstring_view reportName, int typ,
                 std::wstring_view prefix, std::wstring_view pr);
// The same for a list of stems.
int runSummation(const std::vector<std::wstring>& stems, std::wstring_view reportName, int typ,
                 std::wstring_view prefix, std::wstring_view pr);

// The name of a stem's quantity file, and of the catalogue.
std::wstring quantityFileName(std::wstring_view prefix, std::wstring_view stem,
                              std::wstring_view pr);
std::wstring catalogueFileName(std::wstring_view prefix, std::wstring_view pr);

// Sets every per-file column to 0.0.
void clearFileColumns(std::vector<double>& columns);

}  // namespace vt
