// The runtime's wide string: reference counted, with value semantics.
// Copies share one buffer until one of them changes; a change never shows
// through another copy.
//
// Its operations are the runtime's: the string is built, copied and freed
// by the runtime's library, so that a string the plug-in hands to the
// runtime (a module name, a module file to load) is the runtime's own. The
// class holds one pointer to the runtime's buffer (platform/odrx/runtime.h),
// null for the empty string. No operation throws: the runtime cannot throw
// across the boundary, so a string that cannot be allocated is left empty.
#pragma once

#include "platform/api.h"

#if __STDC_HOSTED__
#include <string_view>
#endif

struct OdStringData;

class OdString {
  public:
    OdString() = default;
    VT_RUNTIME_API OdString(const wchar_t* text);
    // The first |length| characters of |text|.
    VT_RUNTIME_API OdString(const wchar_t* text, int length);
    VT_RUNTIME_API OdString(const OdString& other);
    VT_RUNTIME_API ~OdString();
    VT_RUNTIME_API OdString& operator=(const OdString& other);
    VT_RUNTIME_API OdString& operator+=(const OdString& tail);
    VT_RUNTIME_API OdString& operator+=(const wchar_t* tail);

    // The text, zero-terminated; "" for the empty string. Valid until the
    // string changes or goes.
    VT_RUNTIME_API const wchar_t* c_str() const;
    VT_RUNTIME_API int getLength() const;

#if __STDC_HOSTED__
    explicit OdString(std::wstring_view text)
        : OdString(text.data(), static_cast<int>(text.size())) {}
    std::wstring_view view() const {
        return std::wstring_view(c_str(), static_cast<std::size_t>(getLength()));
    }
    friend OdString operator+(OdString left, const OdString& right) { return left += right; }
    friend OdString operator+(OdString left, const wchar_t* right) { return left += right; }
#endif

  private:
    OdStringData* data_ = nullptr;
};
