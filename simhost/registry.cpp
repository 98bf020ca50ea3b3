#include "simhost/registry.h"

#include <cstring>

#include "simhost/internal.h"

namespace vt::sim {
namespace {

std::wstring normalise(std::wstring_view keyPath) {
    std::wstring out;
    for (wchar_t c : keyPath) {
        if (c == L'\\' && (out.empty() || out.back() == L'\\')) continue;
        out += c;
    }
    while (!out.empty() && out.back() == L'\\') out.pop_back();
    out = fold(out);
    if (out == L"HKLM" || out.rfind(L"HKLM\\", 0) == 0) out.replace(0, 4, L"HKEY_LOCAL_MACHINE");
    return out;
}

}  // namespace

Registry& processRegistry() {
    static Registry registry;
    return registry;
}

void Registry::clear() {
    keys_.clear();
    handles_.clear();
}

void Registry::createKey(std::wstring_view keyPath) {
    const std::wstring path = normalise(keyPath);
    if (path.empty()) return;
    for (std::size_t at = path.find(L'\\'); at != std::wstring::npos; at = path.find(L'\\', at + 1))
        keys_[path.substr(0, at)];
    keys_[path];
}

void Registry::removeKey(std::wstring_view keyPath) {
    const std::wstring path = normalise(keyPath);
    const std::wstring below = path + L"\\";
    for (auto it = keys_.begin(); it != keys_.end();) {
        const bool match = it->first == path || it->first.rfind(below, 0) == 0;
        it = match ? keys_.erase(it) : std::next(it);
    }
}

void Registry::setString(std::wstring_view keyPath, std::wstring_view name,
                         std::wstring_view value) {
    std::vector<std::uint8_t> bytes((value.size() + 1) * sizeof(wchar_t), 0);
    if (!value.empty()) std::memcpy(bytes.data(), value.data(), value.size() * sizeof(wchar_t));
    setRaw(keyPath, name, 1 /* REG_SZ */, std::move(bytes));
}

void Registry::setRaw(std::wstring_view keyPath, std::wstring_view name, std::uint32_t type,
                      std::vector<std::uint8_t> bytes) {
    createKey(keyPath);
    keys_[normalise(keyPath)].values[fold(name)] = Stored{type, std::move(bytes)};
}

bool Registry::hasKey(std::wstring_view keyPath) const {
    return keys_.count(normalise(keyPath)) != 0;
}

const Registry::Stored* Registry::find(std::wstring_view keyPath, std::wstring_view name) const {
    auto key = keys_.find(normalise(keyPath));
    if (key == keys_.end()) return nullptr;
    auto value = key->second.values.find(fold(name));
    return value == key->second.values.end() ? nullptr : &value->second;
}

std::uintptr_t Registry::openHandle(std::wstring_view keyPath) {
    if (!hasKey(keyPath)) return 0;
    const std::uintptr_t handle = nextHandle_;
    nextHandle_ += 0x10;
    handles_[handle] = normalise(keyPath);
    return handle;
}

const std::wstring* Registry::handlePath(std::uintptr_t handle) const {
    auto it = handles_.find(handle);
    return it == handles_.end() ? nullptr : &it->second;
}

bool Registry::closeHandle(std::uintptr_t handle) { return handles_.erase(handle) != 0; }

int Registry::openKeys() const { return static_cast<int>(handles_.size()); }

}  // namespace vt::sim
