// Placeholder handlers until the start-up lands: they refuse.
#include "startup/startup.h"

namespace vt {

ModuleFlags& moduleFlags() {
    static ModuleFlags flags;
    return flags;
}

int loadTimeStartUp() { return RTERROR; }
int publishModuleFlags() { return RTNORM; }
int sw(sds_resbuf*) { return RTERROR; }
int GetVTModules(sds_resbuf*) { return RTERROR; }

}  // namespace vt
