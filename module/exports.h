// The library's three exported entry points. These are the only symbols the
// plug-in library exports: the two runtime queries under their C++ names,
// acrxEntryPoint under its plain C name (module/entry_points.cmake).
#pragma once

#include "platform/api.h"
#include "platform/odrx/OdRxObject.h"
#include "platform/winapi/win32.h"

// Writes the runtime API version the library was built for: 2, 6, 1, 0.
VT_PLUGIN_API void odrxGetAPIVersion(int& major, int& minor, int& build, int& revision);
// The module object, created on the first call with the handle read from
// |instance| (which is then set to null); later calls return the same object
// and leave |instance| alone. Null, with |instance| null, when it cannot be
// allocated.
VT_PLUGIN_API OdRxModule* odrxCreateModuleObject(HINSTANCE& instance);

extern "C" {
// Request 3: define the Lisp functions and run the load-time start-up.
// Request 5: dispatch a call of one of them. Always 0.
VT_PLUGIN_API int acrxEntryPoint(int request);
}
