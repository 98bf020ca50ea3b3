// The runtime's own operations that the plug-in imports: the string and the
// operations that objects and modules take over unchanged. Written without
// the standard library, so that a runtime built by another compiler (the
// Windows stand-in of the real runtime) compiles this same file; it only
// needs odrxAlloc and odrxFree, which a hosted build takes from here.
#include "platform/odrx/runtime.h"

#include <stddef.h>
#include <stdint.h>

void* odrxAlloc(size_t bytes);  // null when there is no memory
void odrxFree(void* block);

#if __STDC_HOSTED__
#include <new>

void* odrxAlloc(size_t bytes) { return ::operator new(bytes, std::nothrow); }
void odrxFree(void* block) { ::operator delete(block); }
#endif

namespace {

int32_t lengthOf(const wchar_t* text) {
    int32_t n = 0;
    if (text != nullptr)
        while (text[n] != L'\0') ++n;
    return n;
}

// A new buffer of |a| then |b|, shared by one string; null when empty or
// when it cannot be allocated.
OdStringData* joined(const wchar_t* a, int32_t aLength, const wchar_t* b, int32_t bLength) {
    if (aLength < 0 || bLength < 0 || aLength > INT32_MAX / 4 - bLength - 8) return nullptr;
    const int32_t length = aLength + bLength;
    if (length == 0) return nullptr;
    void* block =
        odrxAlloc(sizeof(OdStringData) + (static_cast<size_t>(length) + 1) * sizeof(wchar_t));
    if (block == nullptr) return nullptr;
    OdStringData* data = static_cast<OdStringData*>(block);
    data->refs = 1;
    data->length = length;
    wchar_t* text = data->text();
    for (int32_t i = 0; i < aLength; ++i) text[i] = a[i];
    for (int32_t i = 0; i < bLength; ++i) text[aLength + i] = b[i];
    text[length] = L'\0';
    return data;
}

OdStringData* shared(OdStringData* data) {
    if (data != nullptr) ++data->refs;
    return data;
}

void drop(OdStringData* data) {
    if (data != nullptr && --data->refs == 0) odrxFree(data);
}

}  // namespace

OdString::OdString(const wchar_t* text) : data_(joined(text, lengthOf(text), nullptr, 0)) {}
OdString::OdString(const wchar_t* text, int length)
    : data_(text == nullptr ? nullptr : joined(text, length, nullptr, 0)) {}
OdString::OdString(const OdString& other) : data_(shared(other.data_)) {}
OdString::~OdString() { drop(data_); }

OdString& OdString::operator=(const OdString& other) {
    OdStringData* held = data_;
    data_ = shared(other.data_);
    drop(held);
    return *this;
}

OdString& OdString::operator+=(const OdString& tail) {
    if (tail.data_ == nullptr) return *this;
    if (data_ == nullptr) return *this = tail;
    OdStringData* longer = joined(c_str(), data_->length, tail.c_str(), tail.data_->length);
    drop(data_);
    data_ = longer;
    return *this;
}

OdString& OdString::operator+=(const wchar_t* tail) {
    const int32_t tailLength = lengthOf(tail);
    if (tailLength == 0) return *this;
    OdStringData* longer = joined(c_str(), getLength(), tail, tailLength);
    drop(data_);
    data_ = longer;
    return *this;
}

const wchar_t* OdString::c_str() const { return data_ != nullptr ? data_->text() : L""; }
int OdString::getLength() const { return data_ != nullptr ? data_->length : 0; }

// The object model's own answers: no protocol extensions, no class
// descriptions, objects that are neither copied nor ordered.
OdRxObject* OdRxObject::queryX(const OdRxClass*) const { return nullptr; }
OdRxObject* OdRxObject::x(const OdRxClass* cls) const { return queryX(cls); }
OdRxClass* OdRxObject::isA() const { return nullptr; }
int32_t OdRxObject::numRefs() const { return 1; }
OdRxObject* OdRxObject::clone() const { return nullptr; }
void OdRxObject::copyFrom(const OdRxObject*) {}
int OdRxObject::comparedTo(const OdRxObject* other) const { return other == this ? 0 : 1; }
bool OdRxObject::isEqualTo(const OdRxObject* other) const { return other == this; }
OdRxObject* OdRxModule::queryX(const OdRxClass* cls) const { return OdRxObject::queryX(cls); }
OdRxClass* OdRxModule::isA() const { return nullptr; }
