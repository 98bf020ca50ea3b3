// The summation: sums the quantity file of each stem per key and turns the
// sums into the report, one Lisp list per key.
//
// Files, for the directory prefix D, the set code PR and a stem F:
// - quantity file D F ".e" PR (C:\data\F1.e01), record lines of key and
//   quantity;
// - catalogue D "vyrobky.f" PR, lines ("key" ...) naming each key's text;
// - report file D PR ".tmp".
//
// The report is emptied first. Each quantity file is then summed per key
// in file order, and each such per-file sum is taken as its two-decimal text
// holds it (formatTwoDecimals, read back by parseSum: beyond the range of
// double it is inf or -inf and stays infinite). The report holds, per key of
// all files in key order, the line ("key"TEXT "c0" .. "cn" "total"): TEXT the
// catalogue text, c0 .. cn the key's per-file sums by stem position (0.00
// where a file lacks the key; only when TYP is not 0), the total their sum
// in stem order. A double quote or a backslash in the key is written as \"
// or \\. All values have two decimals.
//
// The report is emptied by an empty file that takes its place, and then
// written whole to a file of its own beside it and put in its place in one
// step; each file is created new beside the report, named after it with
// ".<process>-<n>.unfinished" added, and held while the run has it. A
// program that reads the report meanwhile reads the report it opened
// whole; whatever stops the process, the report is empty or complete,
// never part of one; runs on the same report each leave a complete report
// of their own; and a report that a run writes is a file of the run, with
// the owner and permissions that a new file of it gets. A run removes its unfinished
// file on every failure, and at its start those of the report that no run
// holds, as a run that was stopped leaves them. Where the empty file cannot
// take the report's place, the report is emptied in place.
//
// Failures: a quantity file that cannot be read is passed to |alert| with
// its name (result 1); the other stems are still read. Memory that runs out
// gives result 2. The report file that cannot be emptied gives result 1 and
// nothing more is done. The catalogue missing, or the report that cannot be
// written or put in place, give result 1 without an alert. After any
// failure the report file is left empty (or, when it cannot even be
// emptied, as it was).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vt {

enum : int {
    kSummationDone = 0,
    kSummationFileFailed = 1,
    kSummationOutOfMemory = 2,
};

// Shows that the named file could not be read. May throw std::bad_alloc.
using SummationAlert = void (*)(std::wstring_view name);

// Runs the summation for |stems| with the report file |reportName|, the
// report type |typ| (0: totals only), the directory prefix |prefix| and the
// set code |pr|; |alert| (when not null) is told of each quantity file that
// cannot be read. Returns 0, 1 or 2 as above; never throws.
int runSummation(const std::vector<std::wstring>& stems, std::wstring_view reportName, int typ,
                 std::wstring_view prefix, std::wstring_view pr, SummationAlert alert);

// The name of a stem's quantity file, and of the catalogue.
std::wstring quantityFileName(std::wstring_view prefix, std::wstring_view stem,
                              std::wstring_view pr);
std::wstring catalogueFileName(std::wstring_view prefix, std::wstring_view pr);

// The suffix that marks a report not yet finished.
inline constexpr std::wstring_view kUnfinishedSuffix = L".unfinished";

}  // namespace vt
