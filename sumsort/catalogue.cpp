#include "sumsort/catalogue.h"

#include <algorithm>
#include <utility>

#include "sumsort/text_file.h"

namespace vt {

namespace {

std::uint64_t headOf(std::string_view key) {
    std::uint64_t head = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        head = head << 8 | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0u);
    }
    return head;
}

bool before(std::uint64_t headA, std::string_view a, std::uint64_t headB, std::string_view b) {
    return headA != headB ? headA < headB : a < b;
}

}  // namespace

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
    auto eachLine = [&](auto&& fn) { forEachTextLine(all, fn); };
    eachLine([&](std::string_view line) {
        ++lineCount;
        eachKey(line, [&](std::string_view) { ++entryCount; });
    });
    lines_.reserve(lineCount);
    entries_.reserve(entryCount);
    eachLine([&](std::string_view line) {
        const std::size_t number = lines_.size();
        lines_.push_back(line);
        eachKey(line, [&](std::string_view key) {
            entries_.push_back({headOf(key), key, number});
        });
    });
    std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
        if (a.head != b.head || a.key != b.key) return before(a.head, a.key, b.head, b.key);
        return a.line < b.line;
    });
}

std::optional<std::string_view> Catalogue::lookUp(std::string_view key) {
    const auto [first, last] = std::equal_range(
        entries_.begin(), entries_.end(), Entry{headOf(key), key, 0},
        [](const Entry& a, const Entry& b) { return before(a.head, a.key, b.head, b.key); });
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
