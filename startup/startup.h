// The start-up sequence and the Lisp functions sw and GetVTModules.
//
// The start-up sequence (the handler of sw) refuses arguments with the alert
// kBadArgumentsGprk (messages.h). Otherwise it reads the installation
// record (install_record.h); when that fails it prints the command-line
// message kRecordUnreadable (messages.h) and returns RTERROR having changed
// nothing. Then it loads the programs (programs.h) and sets all defaults
// (defaults.h), both from the programs directory, sets the complete flag and
// publishes GENV (the installation root), LG3, LG4 and VEKTOMAVER, in this
// order, each as a single string. It sets no Lisp value of its own and
// never publishes the module flags.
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
// sequence, then the flags published, whatever the sequence answered.
// RTNORM, or RTERROR when refusing arguments (alert kBadArguments,
// nothing else done).
int loadTimeStartUp();
// Sets GKOMPLET, GKCE, GPOP, GVYR and GTOOLS, in this order, each to its
// flag as a single integer. RTNORM.
int publishModuleFlags();

// Lisp function handlers. Both take their arguments from the host again.
int sw(sds_resbuf* args);
// Hands the host the list of the five flags in the order above; refuses
// arguments with the alert kBadArguments and RTERROR.
int GetVTModules(sds_resbuf* args);

}  // namespace vt
