// The runtime's object model: the base of every runtime object, the module
// base, the smart pointer that holds runtime objects, and the dynamic linker.
#pragma once

#include <cstdint>
#include <utility>

#include "platform/odrx/OdString.h"
#include "platform/winapi/win32.h"

#if defined(_WIN32)
#if defined(VT_BUILDING_HOST)
#define VT_RUNTIME_API __declspec(dllexport)
#else
#define VT_RUNTIME_API __declspec(dllimport)
#endif
#else
#define VT_RUNTIME_API __attribute__((visibility("default")))
#endif

class OdRxClass;

class OdRxObject {
public:
    virtual ~OdRxObject() = default;
    virtual OdRxObject* queryX(const OdRxClass*) const { return nullptr; }
    virtual OdRxObject* x(const OdRxClass* cls) const { return queryX(cls); }
    virtual OdRxClass* isA() const { return nullptr; }
    virtual void addRef() = 0;
    virtual void release() = 0;
    virtual std::int32_t numRefs() const { return 1; }
    virtual OdRxObject* clone() const { return nullptr; }
    virtual void copyFrom(const OdRxObject*) {}
    virtual int comparedTo(const OdRxObject* other) const { return other == this ? 0 : 1; }
    virtual bool isEqualTo(const OdRxObject* other) const { return other == this; }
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
    OdSmartPtr(OdSmartPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    OdSmartPtr& operator=(OdSmartPtr other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~OdSmartPtr() { release(); }

    void release() {
        if (object_) std::exchange(object_, nullptr)->release();
    }
    T* get() const { return object_; }
    T* operator->() const { return object_; }
    bool isNull() const { return object_ == nullptr; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    T* object_ = nullptr;
};

class OdRxModule : public OdRxObject {
public:
    // The module's instance handle.
    virtual void* sysData() = 0;
    // Ends the module: the object is destroyed and freed.
    virtual void deleteModule() = 0;
    virtual void initApp() = 0;
    virtual void uninitApp() = 0;
    // The full path of the module's file.
    virtual OdString moduleName() const = 0;
};

using OdRxModulePtr = OdSmartPtr<OdRxModule>;

class OdRxDynamicLinker : public OdRxObject {
public:
    // Loads the module file; an empty reference when it could not be loaded.
    virtual OdRxModulePtr loadModule(const OdString& fileName, bool silent) = 0;
};

// The runtime's dynamic linker; it lives as long as the runtime.
VT_RUNTIME_API OdRxDynamicLinker* odrxDynamicLinker();

// The wrapper the runtime creates modules through. It keeps the module's
// reference count and instance handle; the count never destroys the object,
// only deleteModule does, after clearing the module's singleton pointer.
template <class TModule, class TBase = TModule>
class OdRxWin32Module : public TModule {
public:
    explicit OdRxWin32Module(HINSTANCE instance) : instance_(instance) {}

    void addRef() override { ++refs_; }
    void release() override { --refs_; }
    std::int32_t numRefs() const override { return refs_; }
    void* sysData() override { return instance_; }
    void deleteModule() override {
        singleton = nullptr;
        delete this;
    }
    // The runtime calls this directly: nothing may unwind into it, so a name
    // that cannot be allocated comes back empty.
    OdString moduleName() const override {
        wchar_t path[260] = {};
        GetModuleFileNameW(instance_, path, 260);
        path[259] = L'\0';
        try {
            return OdString(path);
        } catch (...) {
            return OdString();
        }
    }

    // The one module object of the library, null until it is created.
    static inline OdRxWin32Module* singleton = nullptr;

private:
    std::int32_t refs_ = 0;
    HINSTANCE instance_;
};
