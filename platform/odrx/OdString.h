// The runtime's wide string: reference counted, with value semantics.
// Copies share one buffer until one of them changes; a change never shows
// through another copy.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

class OdString {
public:
    OdString() = default;
    OdString(const wchar_t* text) : OdString(std::wstring_view(text ? text : L"")) {}
    OdString(std::wstring_view text)
        : data_(text.empty() ? nullptr : std::make_shared<const std::wstring>(text)) {}

    const wchar_t* c_str() const { return data_ ? data_->c_str() : L""; }
    operator const wchar_t*() const { return c_str(); }
    std::wstring_view view() const { return data_ ? std::wstring_view(*data_) : std::wstring_view(); }
    int getLength() const { return static_cast<int>(view().size()); }
    bool isEmpty() const { return view().empty(); }
    // How many OdString values share this buffer (0 for the empty string).
    long refCount() const { return data_ ? data_.use_count() : 0; }

    OdString& operator+=(std::wstring_view tail) {
        if (!tail.empty()) data_ = std::make_shared<const std::wstring>(std::wstring(view()) + std::wstring(tail));
        return *this;
    }
    OdString& operator+=(const OdString& tail) { return *this += tail.view(); }
    OdString& operator+=(const wchar_t* tail) { return *this += std::wstring_view(tail ? tail : L""); }
    OdString& operator+=(wchar_t ch) { return *this += std::wstring_view(&ch, 1); }

    friend OdString operator+(OdString left, std::wstring_view right) { return left += right; }
    friend OdString operator+(OdString left, const OdString& right) { return left += right; }
    friend OdString operator+(OdString left, const wchar_t* right) { return left += right; }
    friend bool operator==(const OdString& a, const OdString& b) { return a.view() == b.view(); }
    friend bool operator==(const OdString& a, const wchar_t* b) { return a.view() == std::wstring_view(b ? b : L""); }

private:
    std::shared_ptr<const std::wstring> data_;
};
