// The machine conventions by which the runtime's objects are called across
// the boundary between the plug-in and the runtime. This is the one place
// that knows them; the classes in OdRxObject.h use the marks below.
//
// On Windows the runtime and the host are built with Microsoft's compiler,
// so every object that crosses the boundary follows its C++ ABI, whichever
// compiler built our side:
// - slot 0 of a virtual table is one deleting destructor that takes a flags
//   argument (bit 0: free the object after destroying it) and answers the
//   object; then one slot per virtual function in declaration order
//   (overloads would be grouped, and there are none);
// - member functions are thiscall (the object in ECX, the callee pops its
//   arguments);
// - a member function that returns a class takes the caller's place for
//   the result (not yet constructed) as its first stack argument, builds the
//   result there and answers the place in EAX.
// g++ for Windows (mingw) agrees on thiscall for plain arguments and
// results, but lays out two destructor slots and passes a class result its
// own way. Built with it (VT_ODRX_MSVC_BY_HAND), slot 0 is declared as an
// ordinary virtual function with the deleting destructor's signature, and a
// class result is an explicit first parameter that the function also
// returns. Built with an MSVC-ABI compiler, or for Linux (where the other
// side is built with the same compiler), the classes are plain C++.
#pragma once

#if defined(_WIN32) && !defined(_MSC_VER)
#define VT_ODRX_MSVC_BY_HAND 1
#else
#define VT_ODRX_MSVC_BY_HAND 0
#endif

#if VT_ODRX_MSVC_BY_HAND

#include <new>

// Slot 0 of a class of the runtime's object model, declared in its root
// class. The destructor itself is then not virtual.
#define VT_ODRX_DESTRUCTOR_SLOT(Class)                \
  public:                                             \
    virtual void* deletingDestructor(unsigned flags); \
                                                      \
  protected:                                          \
    ~Class() = default;                               \
                                                      \
  public:
// The same slot in a class derived from the root that has a virtual table
// of its own to emit.
#define VT_ODRX_DESTRUCTOR_OVERRIDE(Class)             \
  public:                                              \
    void* deletingDestructor(unsigned flags) override; \
                                                       \
  protected:                                           \
    ~Class() = default;                                \
                                                       \
  public:
// The body of slot 0 for objects of |Class|: destroys the object as |Class|
// and frees it when bit 0 of the slot's |flags| is set.
#define VT_ODRX_DELETING_BODY(Class)                    \
    {                                                   \
        this->~Class();                                 \
        if ((flags & 1u) != 0) ::operator delete(this); \
        return this;                                    \
    }
// Slot 0 of a class whose objects the other side may destroy, |Class| being
// their most derived type.
#define VT_ODRX_DELETING_DESTRUCTOR(Class) \
    void* deletingDestructor(unsigned flags) override VT_ODRX_DELETING_BODY(Class)
// Defines, outside its class, slot 0 of a class declared with
// VT_ODRX_DESTRUCTOR_SLOT or VT_ODRX_DESTRUCTOR_OVERRIDE.
#define VT_ODRX_DESTRUCTOR_DEFINITION(Class) \
    void* Class::deletingDestructor(unsigned flags) VT_ODRX_DELETING_BODY(Class)
// The signature of a virtual function that returns |Type|, with its
// parameters after the name: the result's place comes first.
#define VT_ODRX_CLASS_RESULT(Type, name, ...) Type* name(Type* vtResult __VA_OPT__(, ) __VA_ARGS__)
// Ends such a function with a result built from the arguments given.
#define VT_ODRX_RETURN(Type, ...) return ::new (static_cast<void*>(vtResult)) Type(__VA_ARGS__)

// The same function as callers know it, with its natural signature, for
// the class that declares the slot: |Params| in parentheses, then the
// arguments that pass them on.
#define VT_ODRX_FRONT(Type, name, Cv, Params, ...)                                \
    Type name Params Cv {                                                         \
        return ::vt::odrx::receive<Type>(                                         \
            [&](Type* place) { return name(place __VA_OPT__(, ) __VA_ARGS__); }); \
    }

namespace vt::odrx {

// Calls a slot declared with VT_ODRX_CLASS_RESULT and hands its result
// over as a value: |call| receives the place and answers the built result.
template <class Type, class Call>
Type receive(Call call) {
    alignas(Type) unsigned char place[sizeof(Type)];
    Type* built = call(reinterpret_cast<Type*>(place));
    Type result(*built);
    built->~Type();
    return result;
}

// Ends |object| as the other side ends any object: slot 0 with the flag
// that frees it.
template <class T>
void destroyThroughSlot(T* object) {
    object->deletingDestructor(1u);
}

}  // namespace vt::odrx

#else

#define VT_ODRX_DESTRUCTOR_SLOT(Class) \
  public:                              \
    virtual ~Class();
#define VT_ODRX_DESTRUCTOR_OVERRIDE(Class) \
  public:                                  \
    ~Class() override;
#define VT_ODRX_DELETING_DESTRUCTOR(Class)
#define VT_ODRX_DESTRUCTOR_DEFINITION(Class) Class::~Class() = default;
#define VT_ODRX_FRONT(Type, name, Cv, Params, ...)
#define VT_ODRX_CLASS_RESULT(Type, name, ...) Type name(__VA_ARGS__)
#define VT_ODRX_RETURN(Type, ...) return Type(__VA_ARGS__)

namespace vt::odrx {

template <class T>
void destroyThroughSlot(T* object) {
    delete object;
}

}  // namespace vt::odrx

#endif
