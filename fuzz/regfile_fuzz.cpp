// Registry export files: the bytes of a file parsed and imported into the
// simulated host's registry.
//
// Checks: parsing and importing agree; a refusal names its line ("line N: "),
// and an import that parses but fails was refused by the registry; every
// string value parsed is in the registry after the import, the last one
// with its own text; every key parsed is within the registry's limits.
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

bool withinLimits(const std::wstring& key) {
    std::size_t parts = 0;
    std::size_t at = 0;
    while (at < key.size()) {
        std::size_t end = key.find(L'\\', at);
        if (end == std::wstring::npos) end = key.size();
        if (end > at) {
            if (end - at > vt::sim::kMaxKeyNameLength) return false;
            ++parts;
        }
        at = end + 1;
    }
    return parts <= vt::sim::kMaxKeyDepth + 1;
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
    for (const vt::sim::RegEntry& e : entries) require(withinLimits(e.key), "keys within limits");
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
