/*
 * Connects the host to the Lisp handlers. The load request registers each table entry under its
 * position, and a later call request fetches that position from the host and runs the matching
 * handler. The module object is created separately, on demand, and kept in a static pointer.
 */
#include "module/module.h"

#include <iterator>
#include <new>

#include "host/resbuf.h"
#include "menus/menus.h"
#include "module/exports.h"
#include "startup/startup.h"
#include "sumsort/sumsort.h"

namespace vt {

const LispFunction kLispFunctions[4] = {
    {L"mo_sumsort", &mo_sumsort},
    {L"GetVTModules", &GetVTModules},
    {L"loadVtMenu", &loadVtMenu},
    {L"sw", &sw},
};

int defineLispFunctions() {
    int defined = 0;
    for (const LispFunction& fn : kLispFunctions) {
        // The counter is both the next code and the result: if the third entry is refused, codes 0
        // and 1 stay defined and 2 is returned.
        if (sds_defun(fn.name, static_cast<short>(defined)) == 0) break;
        ++defined;
    }
    return defined;
}

void dispatchLispCall() {
    const int code = sds_getfuncode();
    // RTERROR, the answer outside a call, is negative and is caught here too.
    if (code < 0 || code >= static_cast<int>(std::size(kLispFunctions))) {
        sds_fail(L"Invalid function code.");
        return;
    }
    ResbufList args(sds_getargs());
    kLispFunctions[code].handler(args.get());
}

}  // namespace vt

void odrxGetAPIVersion(int& major, int& minor, int& build, int& revision) {
    major = 2;
    minor = 6;
    build = 1;
    revision = 0;
}

OdRxModule* odrxCreateModuleObject(HINSTANCE& instance) {
    using vt::VtModuleObject;
    if (VtModuleObject::singleton != nullptr) return VtModuleObject::singleton;
    VtModuleObject* created = new (std::nothrow) VtModuleObject(instance);
    // Cleared only after the constructor has taken the handle. If allocation failed, the singleton
    // stays null and the next call tries again.
    instance = nullptr;
    VtModuleObject::singleton = created;
    return created;
}

extern "C" int acrxEntryPoint(int request) {
    try {
        if (request == RQLOAD) {
            vt::defineLispFunctions();
            vt::loadTimeStartUp();
        } else if (request == RQSUBR) {
            vt::dispatchLispCall();
        }
    } catch (...) {
        // Nothing may unwind into the host; the host sees an ordinary return.
    }
    return 0;
}
