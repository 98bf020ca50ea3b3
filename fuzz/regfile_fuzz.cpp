// Registry export files: the bytes of a file parsed and imported into the
// simulated host's registry.
//
// Checks: parsing and importing agree; a refusal names its line ("line N: "),
// and an import that parses but fails was refused by the registry; every
// string value parsed is in the registry after the import, the last one
// with its own text; every key of a value parsed is below one of the
// registry's roots and within its limits.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "simhost/registry.h"
#include "simhost/simhost.h"

namespace {

void require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

bool namesItsLine(const std::wstring& error) {
    if (error.rfind(L"line ", 0) != 0) return false;
    std::size_t at = 5;
    while (at < error.size() && error[at] >= L'0' && error[at] <= L'9') ++at;
    return at > 5 && error.compare(at, 2, L": ") == 0;
}

bool isRoot(std::wstring name) {
    for (wchar_t& c : name)
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    return name == L"HKEY_LOCAL_MACHINE" || name == L"HKEY_CURRENT_USER" || name == L"HKLM" ||
           name == L"HKCU";
}

// A key below one of the registry's roots, not the root itself, within its
// limits.
bool takenByTheRegistry(const std::wstring& key) {
    std::vector<std::wstring> parts;
    std::size_t at = 0;
    while (at < key.size()) {
        std::size_t end = key.find(L'\\', at);
        if (end == std::wstring::npos) end = key.size();
        if (end > at) {
            if (end - at > vt::sim::kMaxKeyNameLength) return false;
            parts.push_back(key.substr(at, end - at));
        }
        at = end + 1;
    }
    return parts.size() >= 2 && parts.size() <= vt::sim::kMaxKeyDepth + 1 && isRoot(parts[0]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<vt::sim::RegEntry> entries;
    std::wstring parseError, importError;
    const bool parsed = vt::sim::parseRegFile(bytes, &entries, &parseError);
    vt::sim::Registry& registry = vt::sim::Host::instance().registry();
    registry.clear();
    const bool imported = vt::sim::importRegFile(bytes, registry, &importError);
    require(!imported || parsed, "only a file that parses imports");
    if (!parsed) {
        require(namesItsLine(parseError), "a refusal names its line");
        require(importError == parseError, "parse and import refuse alike");
        registry.clear();
        return 0;
    }
    for (const vt::sim::RegEntry& e : entries)
        require(takenByTheRegistry(e.key), "keys below a root and within limits");
    if (!imported) {
        require(namesItsLine(importError) &&
                    importError.find(L"the registry refused") != std::wstring::npos,
                "a failed import of a good file was refused by the registry");
        registry.clear();
        return 0;
    }
    for (const vt::sim::RegEntry& e : entries)
        require(registry.find(e.key, e.name) != nullptr, "every value is in the registry");
    if (!entries.empty()) {
        const vt::sim::RegEntry& last = entries.back();
        const vt::sim::Registry::Stored* stored = registry.find(last.key, last.name);
        std::vector<std::uint8_t> expected((last.value.size() + 1) * sizeof(wchar_t), 0);
        if (!last.value.empty())
            std::memcpy(expected.data(), last.value.data(), last.value.size() * sizeof(wchar_t));
        require(stored->bytes == expected, "the last value has its own text");
    }
    registry.clear();
    return 0;
}
