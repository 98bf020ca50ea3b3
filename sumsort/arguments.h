// The arguments of mo_sumsort: PR, the list of stems, and optionally TYP and
// PATH in either order; the directory prefix and the report file's name.
#pragma once

#include <string>

#include "host/resbuf.h"
#include "host/sds.h"

namespace vt {

// Fetches the arguments of the call in progress with sds_getargs into
// |chain| and checks them. Sets |typ| to 0 and |path| to the empty text
// first. On acceptance |pr| holds PR, |firstStem| the first stem item (the
// item after the list's RTLB, inside |chain|), |typ| TYP and |path| PATH
// when given, and the result is 0. On refusal exactly one alert has been
// shown and the result is 1.
int checkSumsortArguments(std::wstring& pr, const sds_resbuf*& firstStem, int& typ,
                          std::wstring& path, ResbufList& chain);

// The test itself, on an argument chain (null when there are none). The
// tests, in order, each with its alert:
// - no arguments:                         Chybi vstupni parametry: ...
// - PR is not a string:                   Parametr PR musi byt retezec !
// - no second argument:                   Malo parametru !
// - the second argument is not a list:    Parametr '("F1" ...) musi byt ...
// - a list item that is neither a string nor the list's end, or a list
//   without end:                          !!! Totalni zmatek v parametrech !!!
// - the list holds no string:             Musi byt udan alespon parametr F1
// - after the list, a second integer, a second string or any other item:
//                                         Parametry navic !!!
int checkArgumentChain(const sds_resbuf* chain, std::wstring& pr, const sds_resbuf*& firstStem,
                       int& typ, std::wstring& path);

// Ends a non-empty |path| with a backslash unless it already ends with a
// backslash or a colon (C: stays C:).
void ensurePathSeparator(std::wstring& path);

// The report file's name: the directory prefix, PR and ".tmp".
std::wstring reportFileName(const std::wstring& prefix, const std::wstring& pr);

}  // namespace vt
