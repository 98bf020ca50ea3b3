// The runtime's inner layouts that the plug-in and the runtime must agree
// on beyond the calls themselves: the string's buffer and the dynamic
// linker. These are this project's, not the real runtime's: building
// against the real runtime, its own headers decide both.
#pragma once

#include <stdint.h>

#include "platform/api.h"
#include "platform/odrx/OdRxObject.h"
#include "platform/odrx/OdString.h"

// The buffer behind a non-empty OdString, allocated by the runtime: how many
// strings share it, the length in characters, then the characters and a
// terminating zero.
struct OdStringData {
    int32_t refs;
    int32_t length;
    wchar_t* text() { return reinterpret_cast<wchar_t*>(this + 1); }
};

// The runtime's dynamic linker: the object model's slots, then one slot that
// loads a module file.
class OdRxDynamicLinker : public OdRxObject {
  public:
    // Loads the module file; an empty reference when it could not be loaded.
    // |silent|: no message of the runtime's own on failure.
    virtual VT_ODRX_CLASS_RESULT(OdRxModulePtr, loadModule, const OdString& fileName,
                                 bool silent) = 0;
    VT_ODRX_FRONT(OdRxModulePtr, loadModule, , (const OdString& fileName, bool silent), fileName,
                  silent)
};

// The runtime's dynamic linker; it lives as long as the runtime.
VT_RUNTIME_API OdRxDynamicLinker* odrxDynamicLinker();
