#include "bench/generator.h"

#include <algorithm>
#include <fstream>
#include <random>

namespace vt::bench {

namespace {

constexpr int kFiles = 8;

std::string keyOf(std::size_t i) {
    const std::string n = std::to_string(i + 1);
    switch (i % 4) {
        case 0:
            return n;
        case 1:
            return n + "a";
        case 2:
            return "0" + n;
        default:
            return "KCE-" + n;
    }
}

std::uint64_t writeFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return text.size();
}

}  // namespace

Input generateInput(const std::filesystem::path& dir, double scale, std::uint64_t seed,
                    std::size_t keys) {
    Input input;
    input.linesPerFile = static_cast<std::size_t>(250000 * scale);
    input.keys = keys != 0 ? keys : static_cast<std::size_t>(50000 * scale);
    input.catalogueLines = keys != 0 ? keys * 7 / 10 : static_cast<std::size_t>(100000 * scale);
    std::mt19937_64 random(seed);

    std::uniform_int_distribution<std::size_t> anyKey(0, input.keys - 1);
    std::uniform_int_distribution<int> amount(0, 99999);
    for (int f = 0; f < kFiles; ++f) {
        std::string text;
        text.reserve(input.linesPerFile * 16);
        for (std::size_t line = 0; line < input.linesPerFile; ++line) {
            const int a = amount(random);
            text += keyOf(anyKey(random));
            text += ' ';
            text += std::to_string(a / 100);
            text += '.';
            text += static_cast<char>('0' + a / 10 % 10);
            text += static_cast<char>('0' + a % 10);
            text += "\r\n";
        }
        input.bytes += writeFile(dir / ("F" + std::to_string(f) + ".e01"), text);
        input.stems.push_back(L"F" + std::to_wstring(f));
    }

    // 70% of the keys, then products that no quantity file names.
    std::vector<std::string> named;
    for (std::size_t i = 0; i < input.keys; ++i) {
        if (i % 10 >= 3) named.push_back(keyOf(i));
    }
    for (std::size_t i = 0; named.size() < input.catalogueLines; ++i) {
        named.push_back("X" + std::to_string(i));
    }
    std::shuffle(named.begin(), named.end(), random);
    std::string catalogue;
    for (std::size_t i = 0; i < named.size(); ++i) {
        catalogue += "(\"" + named[i] + "\" \"ks\" \"V\xFDrobek \xE8. " + std::to_string(i) +
                     " \x9E"
                     "elezn\xFD\")\r\n";
    }
    input.bytes += writeFile(dir / "vyrobky.f01", catalogue);
    return input;
}

}  // namespace vt::bench
