// The module object and the table of the library's Lisp functions.
#pragma once

#include "host/sds.h"
#include "platform/odrx/OdRxObject.h"
#include "platform/odrx/OdRxWin32Module.h"

namespace vt {

class VtDrxModule : public OdRxModule {
  public:
    void initApp() override {}
    void uninitApp() override {}
};

using VtModuleObject = OdRxWin32Module<VtDrxModule, VtDrxModule>;

// A Lisp function's handler: takes the call's arguments (possibly none) and
// returns RTNORM or RTERROR, which the dispatch drops.
using Handler = int (*)(sds_resbuf* args);

struct LispFunction {
    const wchar_t* name;
    Handler handler;
};

// Position is the function code the host hands back: 0 to 3.
extern const LispFunction kLispFunctions[4];

// sds_defun for each entry in code order, stopping at the first that answers
// 0. Returns how many were defined.
int defineLispFunctions();
// Runs the handler of the function the host is calling.
void dispatchLispCall();

}  // namespace vt
