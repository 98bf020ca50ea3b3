// The wrapper the runtime creates modules through. It keeps the module's
// reference count and instance handle; the count never destroys the object.
// The object ends through deleteModule or through its destructor slot, as
// the runtime ends any object; either way the module's singleton pointer is
// cleared if it holds this object, so that the next creation makes a new one.
#pragma once

#include <stdint.h>

#include "platform/odrx/OdRxObject.h"
#include "platform/winapi/win32.h"

template <class TModule, class TBase = TModule>
class OdRxWin32Module final : public TModule {
  public:
    explicit OdRxWin32Module(HINSTANCE instance) : instance_(instance) {}
    ~OdRxWin32Module() {
        if (singleton == this) singleton = nullptr;
    }

    VT_ODRX_DELETING_DESTRUCTOR(OdRxWin32Module)
    void addRef() override { ++refs_; }
    void release() override { --refs_; }
    int32_t numRefs() const override { return refs_; }
    void* sysData() override { return instance_; }
    void deleteModule() override { delete this; }
    VT_ODRX_CLASS_RESULT(OdString, moduleName) const override {
        wchar_t path[260] = {};
        GetModuleFileNameW(instance_, path, 260);
        path[259] = L'\0';
        VT_ODRX_RETURN(OdString, path);
    }

    // The one module object of the library, null until it is created.
    static inline OdRxWin32Module* singleton = nullptr;

  private:
    int32_t refs_ = 0;
    HINSTANCE instance_;
};
