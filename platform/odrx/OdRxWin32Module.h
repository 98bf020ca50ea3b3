// The wrapper the runtime creates modules through. It keeps the module's
// reference count and instance handle; the count never destroys the object,
// only deleteModule does, after clearing the module's singleton pointer.
#pragma once

#include <stdint.h>

#include "platform/odrx/OdRxObject.h"
#include "platform/winapi/win32.h"

template <class TModule, class TBase = TModule>
class OdRxWin32Module final : public TModule {
  public:
    explicit OdRxWin32Module(HINSTANCE instance) : instance_(instance) {}

    VT_ODRX_DELETING_DESTRUCTOR(OdRxWin32Module)
    void addRef() override { ++refs_; }
    void release() override { --refs_; }
    int32_t numRefs() const override { return refs_; }
    void* sysData() override { return instance_; }
    void deleteModule() override {
        singleton = nullptr;
        delete this;
    }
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
