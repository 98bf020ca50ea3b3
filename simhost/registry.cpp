/*
 * Keeps a registry in memory as a tree of keys, whose nodes hold values and subkeys in maps by
 * folded name. A key path is split and folded by splitPath(), then walk() follows it with one map
 * lookup per level and, when asked to create, adds the levels that are missing. Handles live in a
 * map of their own and hold a path, not a node, so removing a key leaves its handles open, with a
 * path that finds nothing until the key is made again.
 */
#include "simhost/registry.h"

#include <cstring>

#include "simhost/internal.h"

namespace vt::sim {
namespace {

// The parts of a key path from its root, folded, the root spelled out.
// False for a path the registry does not take.
bool splitPath(std::wstring_view keyPath, std::vector<std::wstring>* parts) {
    const KeyPath path = splitKeyPath(keyPath);
    parts->clear();
    if (path.fault != KeyPath::Fault::None) return false;
    parts->emplace_back(path.root);
    for (std::wstring_view name : path.below) parts->push_back(fold(name));
    return true;
}

std::wstring joined(const std::vector<std::wstring>& parts) {
    std::wstring out;
    for (const std::wstring& part : parts) {
        if (!out.empty()) out += L'\\';
        out += part;
    }
    return out;
}

}  // namespace

Registry& processRegistry() {
    static Registry registry;
    return registry;
}

Registry::Key* Registry::walk(std::wstring_view keyPath, bool create) {
    std::vector<std::wstring> parts;
    // A bare root has one part and is refused for creation; its node appears with the first key
    // below it.
    if (!splitPath(keyPath, &parts) || (create && parts.size() == 1)) return nullptr;
    Key* key = &root_;
    for (std::wstring& part : parts) {
        auto it = key->subkeys.find(part);
        if (it == key->subkeys.end()) {
            if (!create) return nullptr;
            it = key->subkeys.emplace(std::move(part), std::make_unique<Key>()).first;
        }
        key = it->second.get();
    }
    return key;
}

const Registry::Key* Registry::walk(std::wstring_view keyPath) const {
    // With |create| false walk() inserts nothing, so the const object stays as it is.
    return const_cast<Registry*>(this)->walk(keyPath, false);
}

void Registry::clear() {
    root_.subkeys.clear();
    root_.values.clear();
    // |nextHandle_| runs on, so a handle from before the clearing does not come to stand for a new
    // key.
    handles_.clear();
}

bool Registry::createKey(std::wstring_view keyPath) { return walk(keyPath, true) != nullptr; }

void Registry::removeKey(std::wstring_view keyPath) {
    std::vector<std::wstring> parts;
    if (!splitPath(keyPath, &parts) || parts.size() == 1) return;
    const std::wstring last = parts.back();
    parts.pop_back();
    Key* parent = walk(joined(parts), false);
    if (parent != nullptr) parent->subkeys.erase(last);
}

bool Registry::setString(std::wstring_view keyPath, std::wstring_view name,
                         std::wstring_view value) {
    return setStrings(keyPath, {{std::wstring(name), std::wstring(value)}}) == 1;
}

std::size_t Registry::setStrings(std::wstring_view keyPath,
                                 const std::vector<NamedString>& values) {
    Key* key = walk(keyPath, true);
    if (key == nullptr) return 0;
    std::size_t written = 0;
    for (const auto& [name, value] : values) {
        if (!acceptedValueName(name)) break;
        // The extra character is the terminator, already zero: two characters with a four-byte
        // wchar_t take 12 bytes, the last four zero.
        std::vector<std::uint8_t> bytes((value.size() + 1) * sizeof(wchar_t), 0);
        if (!value.empty()) std::memcpy(bytes.data(), value.data(), value.size() * sizeof(wchar_t));
        // Names that fold alike share one entry, so the later value replaces the earlier.
        key->values[fold(name)] = Stored{1 /* REG_SZ */, std::move(bytes)};
        ++written;
    }
    return written;
}

bool Registry::setRaw(std::wstring_view keyPath, std::wstring_view name, std::uint32_t type,
                      std::vector<std::uint8_t> bytes) {
    Key* key = walk(keyPath, true);
    // walk() has run by now, so a refused name still leaves the key created.
    if (key == nullptr || !acceptedValueName(name)) return false;
    key->values[fold(name)] = Stored{type, std::move(bytes)};
    return true;
}

bool Registry::hasKey(std::wstring_view keyPath) const { return walk(keyPath) != nullptr; }

const Registry::Stored* Registry::find(std::wstring_view keyPath, std::wstring_view name) const {
    const Key* key = walk(keyPath);
    if (key == nullptr) return nullptr;
    auto value = key->values.find(fold(name));
    // Points into the tree: removing the key or clear() ends it, and a new write to the same name
    // changes what it shows.
    return value == key->values.end() ? nullptr : &value->second;
}

std::uintptr_t Registry::openHandle(std::wstring_view keyPath) {
    if (!hasKey(keyPath)) return 0;
    const std::uintptr_t handle = nextHandle_;
    // Opening one key twice gives two handles, 0x1000 and 0x1010 at first, to be closed one by
    // one.
    nextHandle_ += 0x10;
    std::vector<std::wstring> parts;
    splitPath(keyPath, &parts);
    handles_[handle] = joined(parts);
    return handle;
}

const std::wstring* Registry::handlePath(std::uintptr_t handle) const {
    auto it = handles_.find(handle);
    return it == handles_.end() ? nullptr : &it->second;
}

bool Registry::closeHandle(std::uintptr_t handle) { return handles_.erase(handle) != 0; }

int Registry::openKeys() const { return static_cast<int>(handles_.size()); }

}  // namespace vt::sim
