// The runtime's object model: the base of every runtime object, the module
// base, and the smart pointer that holds runtime objects. How the virtual
// tables and class results meet the other side is platform/odrx/abi.h's.
//
// The operations that every object and module takes over unchanged (queryX,
// x, isA, clone, copyFrom, comparedTo, isEqualTo) are the runtime's and are
// imported from it; the destructor slot is each library's own.
#pragma once

#include <stdint.h>

#include "platform/api.h"
#include "platform/odrx/OdString.h"
#include "platform/odrx/abi.h"

class OdRxClass;

class OdRxObject {
    VT_ODRX_DESTRUCTOR_SLOT(OdRxObject)
    VT_RUNTIME_API virtual OdRxObject* queryX(const OdRxClass* cls) const;
    VT_RUNTIME_API virtual OdRxObject* x(const OdRxClass* cls) const;
    VT_RUNTIME_API virtual OdRxClass* isA() const;
    virtual void addRef() = 0;
    virtual void release() = 0;
    VT_RUNTIME_API virtual int32_t numRefs() const;
    VT_RUNTIME_API virtual OdRxObject* clone() const;
    VT_RUNTIME_API virtual void copyFrom(const OdRxObject* other);
    VT_RUNTIME_API virtual int comparedTo(const OdRxObject* other) const;
    VT_RUNTIME_API virtual bool isEqualTo(const OdRxObject* other) const;
};

// Holds a runtime object and its reference: addRef on taking, release on
// letting go. An empty pointer holds nothing.
template <class T>
class OdSmartPtr {
  public:
    OdSmartPtr() = default;
    explicit OdSmartPtr(T* object) : object_(object) {
        if (object_) object_->addRef();
    }
    OdSmartPtr(const OdSmartPtr& other) : OdSmartPtr(other.object_) {}
    OdSmartPtr(OdSmartPtr&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
    OdSmartPtr& operator=(OdSmartPtr other) noexcept {
        T* held = object_;
        object_ = other.object_;
        other.object_ = held;
        return *this;
    }
    ~OdSmartPtr() { release(); }

    void release() {
        T* held = object_;
        object_ = nullptr;
        if (held) held->release();
    }
    T* get() const { return object_; }
    T* operator->() const { return object_; }
    bool isNull() const { return object_ == nullptr; }
    explicit operator bool() const { return object_ != nullptr; }

  private:
    T* object_ = nullptr;
};

class OdRxModule : public OdRxObject {
    VT_ODRX_DESTRUCTOR_OVERRIDE(OdRxModule)
    VT_RUNTIME_API OdRxObject* queryX(const OdRxClass* cls) const override;
    VT_RUNTIME_API OdRxClass* isA() const override;
    // The module's instance handle.
    virtual void* sysData() = 0;
    // Ends the module: the object is destroyed and freed.
    virtual void deleteModule() = 0;
    virtual void initApp() = 0;
    virtual void uninitApp() = 0;
    // The full path of the module's file.
    virtual VT_ODRX_CLASS_RESULT(OdString, moduleName) const = 0;
    VT_ODRX_FRONT(OdString, moduleName, const, ())
};

using OdRxModulePtr = OdSmartPtr<OdRxModule>;
