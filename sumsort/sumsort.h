// The Lisp function mo_sumsort: sums quantity files into a report.
//
// (mo_sumsort PR '("F1" .. "Fi") [TYP] [PATH]) checks its arguments (an
// alert and nothing else when they are refused), ends PATH with a backslash,
// sums the quantity files PATH\Fk.ePR into the report file PATH\PR.tmp with
// the catalogue PATH\vyrobky.fPR (see summation.h), and prints a message on
// the command line when that failed. It hands the Lisp caller no value and
// returns RTNORM, whatever happened; no exception leaves it.
#pragma once

#include "host/sds.h"

namespace vt {

int mo_sumsort(sds_resbuf* args);

}  // namespace vt
