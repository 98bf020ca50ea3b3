// Placeholder handler until the menu loader lands.
#include "menus/menus.h"

namespace vt {

int loadVtMenu(sds_resbuf*) { return RTNORM; }

}  // namespace vt
