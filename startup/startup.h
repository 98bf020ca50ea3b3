// The start-up sequence and the Lisp functions sw and GetVTModules.
#pragma once

#include <cstdint>

#include "host/sds.h"

namespace vt {

// The five module flags, each 0 or 1, kept for the life of the process.
struct ModuleFlags {
    std::int32_t complete = 0;      // GKOMPLET
    std::int32_t construction = 0;  // GKCE
    std::int32_t descriptions = 0;  // GPOP
    std::int32_t products = 0;      // GVYR
    std::int32_t tools = 0;         // GTOOLS
};
ModuleFlags& moduleFlags();

// Run once the Lisp functions are defined on the load request: the start-up
// sequence, then the flags published. RTNORM, or RTERROR when refusing
// arguments.
int loadTimeStartUp();
// Sets the five flag symbols from the library's flags. RTNORM.
int publishModuleFlags();

// Lisp function handlers.
int sw(sds_resbuf* args);
int GetVTModules(sds_resbuf* args);

}  // namespace vt
