// The destructor slots of the object model's two base classes. Every
// library that builds runtime objects carries its own copy, and with it the
// two classes' virtual tables, which refer to the runtime's operations.
#include "platform/odrx/OdRxObject.h"

#if VT_ODRX_MSVC_BY_HAND

void* OdRxObject::deletingDestructor(unsigned flags) {
    this->~OdRxObject();
    if ((flags & 1u) != 0) ::operator delete(this);
    return this;
}

void* OdRxModule::deletingDestructor(unsigned flags) {
    this->~OdRxModule();
    if ((flags & 1u) != 0) ::operator delete(this);
    return this;
}

#else

OdRxObject::~OdRxObject() = default;
OdRxModule::~OdRxModule() = default;

#endif
