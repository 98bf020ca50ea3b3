// The program loader: the application's support module and its twelve Lisp
// program files, loaded from the programs directory with the host's command
// echo switched off.
//
// loadPrograms, in this order:
// 1. asks the runtime's dynamic linker for "modos8.dll" in the programs
//    directory (loadModule(name, true)) and releases the reference at once;
//    the outcome is not looked at;
// 2. reads CMDECHO; when it was read and is not 0, submits
//    (setvar "CMDECHO" 0);
// 3. submits (load "<dir><name>.des") for each program file in table order
//    and echoes each status with echoLoadResult under "<name>.lsp";
// 4. writes the CMDECHO value read in step 2 back. When the host could not
//    report CMDECHO, steps 2 and 4 change nothing.
// It returns RTNORM whatever the loads answered.
#pragma once

#include "platform/odrx/OdString.h"

namespace vt {

// |programsDir| has its backslashes doubled and ends with a (doubled)
// backslash.
int loadPrograms(OdString programsDir);

// Prints "\t<label>...RTNORM", "...RTREJ" or "...RTERROR" for those three
// statuses, and nothing for any other.
void echoLoadResult(OdString label, int status);

}  // namespace vt
