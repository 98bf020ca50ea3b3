// The defaults tables as data: one entry per Lisp symbol, in setting order.
#pragma once

#include <cstddef>
#include <span>

namespace vt::defaults {

enum class Kind : unsigned char {
    Short,      // integer
    Text,       // text
    Real,       // real
    PiBalance,  // ((p + p) * 900.0 / 270.0) / 14.0 from the constant PI
    PiAngle,    // (p * 19.285714285714285) / 180.0 from the constant PI
    Pairs,      // the list ((1 1) (1 4))
};

struct Entry {
    const wchar_t* symbol;
    Kind kind;
    short integer = 0;
    const wchar_t* text = nullptr;
    double real = 0.0;
};

constexpr Entry integer(const wchar_t* symbol, short value) {
    return {symbol, Kind::Short, value, nullptr, 0.0};
}
constexpr Entry text(const wchar_t* symbol, const wchar_t* value) {
    return {symbol, Kind::Text, 0, value, 0.0};
}
constexpr Entry real(const wchar_t* symbol, double value) {
    return {symbol, Kind::Real, 0, nullptr, value};
}
constexpr Entry computed(const wchar_t* symbol, Kind kind) {
    return {symbol, kind, 0, nullptr, 0.0};
}

// A product schedule list: |elements| strings, all empty but the seventh,
// which holds |unit|.
struct ScheduleList {
    const wchar_t* symbol;
    std::size_t elements;
    const wchar_t* unit;
};
inline constexpr std::size_t kUnitPosition = 6;  // the seventh element
inline constexpr std::size_t kMaxScheduleElements = 13;

// The construction entries assigned before PI is read.
inline constexpr std::size_t kEntriesBeforePi = 119;

std::span<const Entry> constructionDefaults();
std::span<const Entry> roomDefaults();
std::span<const ScheduleList> productScheduleDefaults();

}  // namespace vt::defaults
