// The functions that the compiler's own code may call, and new and delete
// on the process heap, for a stand-in built without any library.
#include "tests/hostabi/freestanding.h"

extern "C" {

void* memcpy(void* to, const void* from, size_t n) {
    auto* t = static_cast<unsigned char*>(to);
    const auto* f = static_cast<const unsigned char*>(from);
    while (n-- != 0) *t++ = *f++;
    return to;
}

void* memset(void* to, int value, size_t n) {
    auto* t = static_cast<unsigned char*>(to);
    while (n-- != 0) *t++ = static_cast<unsigned char>(value);
    return to;
}

int _purecall() { ExitProcess(70); }

int _fltused = 0;

}  // extern "C"

void* operator new(size_t bytes) {
    void* block = HeapAlloc(GetProcessHeap(), 0, bytes != 0 ? bytes : 1);
    if (block == nullptr) ExitProcess(71);
    return block;
}

void operator delete(void* block) noexcept {
    if (block != nullptr) HeapFree(GetProcessHeap(), 0, block);
}

void operator delete(void* block, size_t) noexcept { operator delete(block); }
