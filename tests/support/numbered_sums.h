// Inputs of a summation whose report is large enough to be written in
// several pieces: four quantity files F0.e01 to F3.e01 over |keys| keys in
// a scattered order, each record's quantity 1.25, and a catalogue
// vyrobky.f01 that lists every second key as ("KEY" "ks"). Also the files
// of such a folder that are neither these inputs nor the report 01.tmp.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace vt::test {

inline const std::vector<std::wstring> kNumberedStems = {L"F0", L"F1", L"F2", L"F3"};

inline void writeNumberedSums(const TempDir& dir, int keys) {
    for (int f = 0; f < 4; ++f) {
        std::string text;
        for (int i = 0; i < keys; ++i) text += std::to_string((i * 7 + f) % keys) + " 1.25\r\n";
        dir.write("F" + std::to_string(f) + ".e01", text);
    }
    std::string catalogue;
    for (int i = 0; i < keys; i += 2) catalogue += "(\"" + std::to_string(i) + "\" \"ks\")\r\n";
    dir.write("vyrobky.f01", catalogue);
}

inline std::vector<std::string> strayFiles(const TempDir& dir) {
    std::vector<std::string> stray;
    for (const std::filesystem::directory_entry& entry :
         std::filesystem::directory_iterator(dir.path())) {
        const std::string leaf = entry.path().filename().string();
        if (leaf != "01.tmp" && leaf != "vyrobky.f01" && leaf.find(".e01") == std::string::npos)
            stray.push_back(leaf);
    }
    return stray;
}

}  // namespace vt::test
