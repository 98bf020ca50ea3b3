/*
 * Builds a benchmark case in a folder, or takes over the one already there, and returns its
 * description. The two public builders fill in the sizes and hand generate a key function, a
 * quantity bound and a catalogue line function. generate writes the quantity files, then the
 * catalogue, and the description last. One random generator with a fixed seed serves every draw
 * and the final shuffle, so adding or reordering a draw changes all that follows.
 */
#include "bench/generator.h"

#include <algorithm>
#include <fstream>
#include <random>

namespace vt::bench {

namespace {

// The description file does not record this count: existingInput rebuilds the stems from it, so
// folders written under another count no longer fit.
constexpr int kFiles = 8;
constexpr std::uint64_t kSeed = 42;

// Keys of the large case.
std::string mixedKey(std::uint64_t i) {
    // The number differs for each i and takes just one of the four shapes, so the keys are
    // distinct: i = 0 to 3 give 1, 2a, 03 and KCE-4.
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

// Keys of the many-keys case: K and 7 digits, distinct for i below 10^7
// (3141593 has no factor in common with 10^7).
std::string codeKey(std::uint64_t i) {
    // The remainder has at most 7 digits, so the padding count below cannot go negative: i = 0
    // gives K5758405, a remainder of 42 gives K0000042.
    std::string digits = std::to_string((i * 3141593 + 5758405) % 10000000);
    return "K" + std::string(7 - digits.size(), '0') + digits;
}

std::uint64_t writeFile(const std::filesystem::path& path, const std::string& text) {
    // Binary mode keeps the CR LF of the text as it is; text mode on Windows would add a second
    // CR.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return text.size();
}

std::filesystem::path descriptionOf(const std::filesystem::path& dir) { return dir / "input.txt"; }

}  // namespace

bool existingInput(const std::filesystem::path& dir, Input& input) {
    std::ifstream in(descriptionOf(dir));
    // The same order as generate writes them. The stems are appended, so |input| should come in
    // fresh.
    if (!(in >> input.linesPerFile >> input.keys >> input.distinctKeys >> input.catalogueLines >>
          input.bytes))
        return false;
    for (int f = 0; f < kFiles; ++f) input.stems.push_back(L"F" + std::to_wstring(f));
    return true;
}

namespace {

// The quantity files: each line a key drawn at random of |input.keys| and a
// quantity of hundredths drawn below |hundredths|; then the catalogue of
// |catalogued| (and, after them, products no file names).
template <typename KeyOf, typename LineOf>
Input generate(const std::filesystem::path& dir, Input input, KeyOf keyOf, int hundredths,
               LineOf catalogueLine) {
    // Read into a separate object, so that a failed read leaves the requested sizes in |input|
    // untouched.
    Input existing;
    if (existingInput(dir, existing)) return existing;
    std::filesystem::create_directories(dir);
    std::mt19937_64 random(kSeed);
    // Both bounds are inclusive, hence the minus one; |input.keys| must be at least 1.
    std::uniform_int_distribution<std::uint64_t> anyKey(0, input.keys - 1);
    std::uniform_int_distribution<int> amount(0, hundredths - 1);
    std::vector<bool> named(static_cast<std::size_t>(input.keys), false);
    for (int f = 0; f < kFiles; ++f) {
        std::string text;
        // 18 bytes is the longest line of the large case at scale 1: KCE-50000, a space, 999.99
        // and CR LF.
        text.reserve(static_cast<std::size_t>(input.linesPerFile) * 18);
        for (std::uint64_t line = 0; line < input.linesPerFile; ++line) {
            const int a = amount(random);
            const auto k = static_cast<std::size_t>(anyKey(random));
            input.distinctKeys += named[k] ? 0 : 1;
            named[k] = true;
            text += keyOf(k);
            text += ' ';
            text += std::to_string(a / 100);
            text += '.';
            // Integer digits keep both decimals exact: 7058 gives 70, then 705 % 10 = 5, then 8,
            // so 70.58; 5 gives 0.05.
            text += static_cast<char>('0' + a / 10 % 10);
            text += static_cast<char>('0' + a % 10);
            text += "\r\n";
        }
        input.bytes += writeFile(dir / ("F" + std::to_string(f) + ".e01"), text);
        input.stems.push_back(L"F" + std::to_wstring(f));
    }
    // 70% of the keys, then products that no quantity file names.
    std::vector<std::string> keys;
    for (std::uint64_t i = 0; i < input.keys; ++i) {
        if (i % 10 >= 3) keys.push_back(keyOf(i));
    }
    // At scale 1 the large case has 35,000 keys here and gains 65,000 X products; the many-keys
    // case is already at its 1,400,000 and gains none.
    for (std::uint64_t i = 0; keys.size() < input.catalogueLines; ++i) {
        keys.push_back("X" + std::to_string(i));
    }
    std::shuffle(keys.begin(), keys.end(), random);
    std::string catalogue;
    for (std::size_t i = 0; i < keys.size(); ++i) catalogue += catalogueLine(keys[i], i);
    input.bytes += writeFile(dir / "vyrobky.f01", catalogue);
    std::ofstream(descriptionOf(dir))
        << input.linesPerFile << ' ' << input.keys << ' ' << input.distinctKeys << ' '
        << input.catalogueLines << ' ' << input.bytes << '\n';
    return input;
}

}  // namespace

Input largeInput(const std::filesystem::path& dir, double scale) {
    Input input;
    input.linesPerFile = static_cast<std::uint64_t>(250000 * scale);
    input.keys = static_cast<std::uint64_t>(50000 * scale);
    input.catalogueLines = static_cast<std::uint64_t>(100000 * scale);
    return generate(dir, input, mixedKey, 100000, [](const std::string& key, std::size_t i) {
        // The literal is split after \x9E because the e that follows is a hex digit and would be
        // read as part of the escape.
        return "(\"" + key + "\" \"ks\" \"V\xFDrobek \xE8. " + std::to_string(i) +
               " \x9E"
               "elezn\xFD\")\r\n";
    });
}

Input manyKeysInput(const std::filesystem::path& dir) {
    Input input;
    input.linesPerFile = 250000;
    input.keys = 2000000;
    input.catalogueLines = 1400000;
    // The 2,000,000 draws over as many keys leave roughly 37% of the keys undrawn, so distinctKeys
    // ends well below keys.
    return generate(dir, input, codeKey, 10000, [](const std::string& key, std::size_t) {
        return "(\"" + key + "\" \" ks\" \"Vyrobek " + key + "\")\r\n";
    });
}

}  // namespace vt::bench
