// The Lisp function mo_sumsort: sums quantity files into a report.
#pragma once

#include "host/sds.h"

namespace vt {

int mo_sumsort(sds_resbuf* args);

}  // namespace vt
