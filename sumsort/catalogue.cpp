#include "sumsort/catalogue.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "sumsort/text_file.h"

namespace vt {

std::string_view catalogueText(std::string_view line, std::size_t keyLength) {
    const std::size_t start = keyLength + 3;
    if (start >= line.size()) return {};
    const std::size_t close = line.rfind(')');
    if (close == std::string_view::npos) return line.substr(start);
    if (close < start) return {};
    return line.substr(start, close - start);
}

Catalogue::Catalogue(std::string text, std::size_t longestKey) : text_(std::move(text)) {
    std::size_t lineCount = 0;
    forEachTextLine(text_, [&](std::string_view) { ++lineCount; });
    if (lineCount >= KeyTable<Lines>::kNone) throw std::length_error("too many lines");
    lines_.reserve(lineCount);

    // The keys that the lines name, in line order. Every double quote from
    // the third character up to the first space closes one; keys longer
    // than any looked up are left out (a line of many quotes would
    // otherwise name as many keys, each hashed whole).
    struct Named {
        PackedKey packed;
        std::string_view key;
        std::uint32_t line;
    };
    std::vector<Named> named;
    named.reserve(lineCount);
    forEachTextLine(text_, [&](std::string_view line) {
        const auto number = static_cast<std::uint32_t>(lines_.size());
        lines_.push_back(line);
        for (std::size_t q = 2; q < line.size() && q - 2 <= longestKey && line[q] != ' '; ++q) {
            if (line[q] != '"') continue;
            const std::string_view key = line.substr(2, q - 2);
            named.push_back({packKey(key), key, number});
        }
    });

    // Count each key's lines, then place their numbers in line order. The
    // slots of a few keys ahead are fetched while one is placed.
    constexpr std::size_t kAhead = 8;
    index_ = KeyTable<Lines>(named.size());
    std::vector<std::uint32_t> keyOf(named.size());
    for (std::size_t i = 0; i < named.size(); ++i) {
        if (i + kAhead < named.size()) index_.prefetch(named[i + kAhead].packed);
        auto& slot = index_.find(named[i].key, named[i].packed, keys_);
        if (slot.key == keys_.size()) keys_.push_back(named[i].key);
        ++slot.value.count;
        keyOf[i] = slot.key;
    }
    std::vector<Lines*> byNumber(keys_.size());
    std::uint32_t first = 0;
    index_.forEachKey([&](auto& slot) {
        slot.value.first = first;
        first += slot.value.count;
        slot.value.count = 0;
        byNumber[slot.key] = &slot.value;
    });
    lineNumbers_.resize(named.size());
    for (std::size_t i = 0; i < named.size(); ++i) {
        Lines& lines = *byNumber[keyOf[i]];
        lineNumbers_[lines.first + lines.count++] = named[i].line;
    }
}

void Catalogue::prefetch(std::string_view key) const { index_.prefetch(packKey(key)); }

std::optional<std::string_view> Catalogue::lookUp(std::string_view key) {
    const auto* slot = index_.findExisting(key, packKey(key), keys_);
    if (slot == nullptr) {
        resume_ = 0;
        return std::nullopt;
    }
    // The key's first line at or after the resume line; else wrap round.
    const auto first = lineNumbers_.begin() + slot->value.first;
    const auto last = first + slot->value.count;
    auto found = std::lower_bound(first, last, resume_);
    if (found == last) found = first;
    resume_ = std::size_t{*found} + 1;
    return catalogueText(lines_[*found], key.size());
}

}  // namespace vt
