// The Lisp function loadVtMenu: asks the application's Lisp side to load the
// menu groups of the modules that are switched on.
#pragma once

#include "host/sds.h"

namespace vt {

int loadVtMenu(sds_resbuf* args);

}  // namespace vt
