// Catalogue look-ups on any catalogue text and key list, indexed for the
// keys of the list.
//
// The first byte gives the length of the key section that follows it; its
// keys are separated by line feeds, and the rest of the input is the
// catalogue text, whose lines end at a line feed or at a carriage return
// and a line feed. The keys that the first lines of the catalogue name are
// looked up as well, so that most searches find something.
//
// Each look-up is checked against a plain search of the lines: from the line
// after the previous find (or from the first line after a search that found
// nothing) to the end, then from the start; the first line whose characters
// from the third on are the key closed by a double quote wins, and its text
// is catalogueText of that line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sumsort/catalogue.h"
#include "tests/support/listed_keys.h"

namespace {

void require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t lf = text.find('\n', at);
        if (lf == std::string_view::npos) lf = text.size();
        std::string_view line = text.substr(at, lf - at);
        if (lf < text.size() && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        at = lf + 1;
    }
    return lines;
}

bool names(std::string_view line, std::string_view key) {
    if (key.find(' ') != std::string_view::npos) return false;
    return line.size() > key.size() + 2 && line.substr(2, key.size()) == key &&
           line[key.size() + 2] == '"';
}

// The plain search: the line found, or nothing; moves |resume| on.
std::optional<std::size_t> search(const std::vector<std::string_view>& lines, std::string_view key,
                                  std::size_t& resume) {
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::size_t line = (resume + n) % lines.size();
        if (names(lines[line], key)) {
            resume = line + 1;
            return line;
        }
    }
    resume = 0;
    return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view all(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t keyBytes = std::min<std::size_t>(data[0], all.size());
    const std::string_view text = all.substr(keyBytes);
    const std::vector<std::string_view> lines = splitLines(text);

    std::vector<std::string> keys;
    for (std::string_view key : splitLines(all.substr(0, keyBytes))) keys.emplace_back(key);
    for (std::size_t n = 0; n < lines.size() && n < 8; ++n) {
        const std::size_t quote = lines[n].find('"', 2);
        if (lines[n].size() > 2 && quote != std::string_view::npos)
            keys.emplace_back(lines[n].substr(2, quote - 2));
    }

    vt::test::ListedCatalogue catalogue(text, keys);
    std::size_t resume = 0;
    for (const std::string& key : keys) {
        const std::optional<std::string_view> found = catalogue.lookUp(key);
        const std::optional<std::size_t> line = search(lines, key, resume);
        require(found.has_value() == line.has_value(), "found exactly when a line names the key");
        require(catalogue.resumeLine() == resume, "the next search begins where expected");
        if (!line) continue;
        require(*found == vt::catalogueText(lines[*line], key.size()), "the text of that line");
        require(found->find('\n') == std::string_view::npos, "the text holds no line feed");
    }
    return 0;
}
