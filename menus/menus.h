// The Lisp function loadVtMenu: asks the application's Lisp side to load the
// menu groups of the modules that are switched on.
//
// A module flag counts as set only when it holds exactly 1. With no flag set
// the handler reads and calls nothing. Otherwise it reads GENV; when that
// gives no string it requests nothing. The menu directory is the text of
// GENV followed by one backslash. For each group whose condition holds, in
// table order and at most once per call, it makes one sds_invoke of
//   ("loadMenuExt" <menu directory> <group> (<menu> ...))
// and releases both the request and whatever the host hands back; what the
// call answers is not looked at. Arguments are ignored, no Lisp value is set,
// and the result is always RTNORM.
#pragma once

#include "host/sds.h"

namespace vt {

int loadVtMenu(sds_resbuf* args);

}  // namespace vt
