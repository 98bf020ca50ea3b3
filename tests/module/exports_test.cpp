// The plug-in library exports exactly its three entry points.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "module/entry_points.h"

#ifndef VT_PLUGIN_FILE
#error "VT_PLUGIN_FILE names the built plug-in library"
#endif

namespace {

// Names are kept as a set, so the order in which the command prints them does not matter. A pipe
// that cannot be opened gives an empty set, which fails the comparison below.
std::set<std::string> exportedSymbols(const std::string& command) {
    std::set<std::string> names;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return names;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        // fgets keeps the line end, which has to come off before the name can equal an expected
        // one.
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        if (!text.empty()) names.insert(text);
    }
    pclose(pipe);
    return names;
}

TEST(ExportsTest, ExactlyTheThreeEntryPoints) {
    // Defined dynamic symbols only; names as the loader sees them.
    const std::string command =
        std::string("nm -D --defined-only '") + VT_PLUGIN_FILE + "' | awk '{print $NF}'";
    // Set equality fails on an extra export as well as on a missing one.
    EXPECT_EQ(exportedSymbols(command),
              (std::set<std::string>{vt::kApiVersionExport, vt::kCreateModuleExport,
                                     vt::kEntryPointExport}));
}

}  // namespace
