// The library's three exported entry points. These are the only symbols the
// plug-in library exports: the two runtime queries under their C++ names,
// acrxEntryPoint under its plain C name.
#pragma once

#include "platform/odrx/OdRxObject.h"
#include "platform/winapi/win32.h"

#if defined(_WIN32)
#define VT_EXPORT __declspec(dllexport)
#else
#define VT_EXPORT __attribute__((visibility("default")))
#endif

// Writes the runtime API version the library was built for: 2, 6, 1, 0.
VT_EXPORT void odrxGetAPIVersion(int& major, int& minor, int& build, int& revision);
// The module object, created on the first call with the handle read from
// |instance| (which is then set to null); later calls return the same object
// and leave |instance| alone. Null, with |instance| null, when it cannot be
// allocated.
VT_EXPORT OdRxModule* odrxCreateModuleObject(HINSTANCE& instance);

extern "C" {
// Request 3: define the Lisp functions and run the load-time start-up.
// Request 5: dispatch a call of one of them. Always 0.
VT_EXPORT int acrxEntryPoint(int request);
}
