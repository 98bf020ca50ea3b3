#include "sumsort/catalogue.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace vt {

std::string_view catalogueText(std::string_view line, std::size_t keyLength) {
    const std::size_t start = keyLength + 3;
    if (start >= line.size()) return {};
    const std::size_t close = line.rfind(')');
    if (close == std::string_view::npos) return line.substr(start);
    if (close < start) return {};
    return line.substr(start, close - start);
}

Catalogue::Catalogue(std::string text) : text_(std::move(text)) {
    const std::string_view all(text_);
    std::size_t lineCount = 0;
    std::size_t entryCount = 0;
    // Every double quote from the third character up to the first space
    // closes a key that the line names.
    auto eachKey = [](std::string_view line, auto&& fn) {
        for (std::size_t q = 2; q < line.size() && line[q] != ' '; ++q) {
            if (line[q] == '"') fn(line.substr(2, q - 2));
        }
    };
    auto eachLine = [&](auto&& fn) {
        std::size_t at = 0;
        while (at < all.size()) {
            const std::size_t lf = all.find('\n', at);
            const std::size_t stop = lf == std::string_view::npos ? all.size() : lf;
            fn(all.substr(at, stop - at));
            at = stop + 1;
        }
    };
    eachLine([&](std::string_view line) {
        ++lineCount;
        eachKey(line, [&](std::string_view) { ++entryCount; });
    });
    lines_.reserve(lineCount);
    entries_.reserve(entryCount);
    eachLine([&](std::string_view line) {
        const std::size_t number = lines_.size();
        lines_.push_back(line);
        eachKey(line, [&](std::string_view key) { entries_.push_back({key, number}); });
    });
    std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
        const int c = a.key.compare(b.key);
        return c != 0 ? c < 0 : a.line < b.line;
    });
}

std::optional<std::string_view> Catalogue::lookUp(std::string_view key) {
    const auto [first, last] =
        std::equal_range(entries_.begin(), entries_.end(), Entry{key, 0},
                         [](const Entry& a, const Entry& b) { return a.key < b.key; });
    if (first == last) {
        resume_ = 0;
        return std::nullopt;
    }
    // The key's first line at or after the resume line; else wrap round.
    auto found = std::lower_bound(first, last, resume_,
                                  [](const Entry& e, std::size_t line) { return e.line < line; });
    if (found == last) found = first;
    resume_ = found->line + 1;
    return catalogueText(lines_[found->line], key.size());
}

}  // namespace vt
