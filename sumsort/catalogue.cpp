#include "sumsort/catalogue.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "sumsort/grouping.h"

namespace vt {

std::string_view catalogueText(std::string_view line, std::size_t keyLength) {
    const std::size_t start = keyLength + 3;
    if (start >= line.size()) return {};
    const std::size_t close = line.rfind(')');
    if (close == std::string_view::npos) return line.substr(start);
    if (close < start) return {};
    return line.substr(start, close - start);
}

Catalogue::Catalogue(std::string_view text, std::size_t longestKey, std::size_t keyCount,
                     Keys& keys)
    : text_(text) {
    index(longestKey, keys, keyCount);
}

namespace {

// A key a line names, waiting in a batch to be looked up: its hash, where
// it stands in the text, its length and where its line starts.
struct Candidate {
    std::uint64_t hash;
    std::uint32_t start;
    std::uint32_t length;
    std::uint32_t line;
    std::uint32_t hint;
};

// The slot where the search for a candidate begins is asked for 2 * kCandidatesAhead
// candidates before its look-up (as its line is read, for the first of a
// batch), the key that the slot leads to kCandidatesAhead candidates before.
constexpr std::size_t kCandidateBatch = 256;
constexpr std::size_t kCandidatesAhead = 8;

}  // namespace

void Catalogue::index(std::size_t longestKey, Keys& keys, std::size_t keyCount) {
    if (text_.size() >= 0xFFFFFFFFu) throw std::length_error("catalogue too large");
    // The keys that the lines name, as (key number, line number), in line
    // order. Every double quote from the third character up to the first
    // space closes one.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> named;
    const char* const text = text_.data();
    const std::size_t size = text_.size();
    Candidate batch[kCandidateBatch];
    std::size_t waiting = 0;
    auto lookUpBatch = [&] {
        for (std::size_t i = 0; i < waiting && i < kCandidatesAhead; ++i)
            batch[i].hint = keys.prefetchKey(batch[i].hash);
        for (std::size_t i = 0; i < waiting; ++i) {
            if (i + 2 * kCandidatesAhead < waiting)
                keys.prefetch(batch[i + 2 * kCandidatesAhead].hash);
            if (i + kCandidatesAhead < waiting)
                batch[i + kCandidatesAhead].hint =
                    keys.prefetchKey(batch[i + kCandidatesAhead].hash);
            const Candidate& c = batch[i];
            const std::uint32_t key =
                keys.number(std::string_view(text + c.start, c.length), c.hash, c.hint);
            if (key != KeyTable::kNone) named.emplace_back(key, c.line);
        }
        waiting = 0;
    };
    std::size_t at = 0;
    while (at < size) {
        const void* lf = std::memchr(text + at, '\n', size - at);
        const std::size_t end =
            lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - text) : size;
        PrefixHasher hasher(text + at + 2);
        for (std::size_t q = at + 2; q < end && q - at - 2 <= longestKey && text[q] != ' '; ++q) {
            if (text[q] != '"') continue;
            const std::size_t length = q - at - 2;
            Candidate& c = batch[waiting];
            c.hash = hasher.hashOf(length);
            c.start = static_cast<std::uint32_t>(at + 2);
            c.length = static_cast<std::uint32_t>(length);
            c.line = static_cast<std::uint32_t>(at);
            if (waiting++ < 2 * kCandidatesAhead) keys.prefetch(c.hash);
            if (waiting == kCandidateBatch) lookUpBatch();
        }
        at = end + 1;
    }
    lookUpBatch();
    keys.allNumbered();

    // Room for every key number, named or not, at once.
    std::size_t numbers = keyCount;
    for (const auto& [key, line] : named)
        numbers = std::max<std::size_t>(numbers, std::size_t{key} + 1);
    groupByKey(
        named.size(), numbers, [&](std::size_t i) { return named[i].first; },
        [&](std::size_t i) { return named[i].second; }, first_, lineStarts_);
}

std::size_t Catalogue::lineEnd(std::size_t start) const {
    const void* lf = std::memchr(text_.data() + start, '\n', text_.size() - start);
    return lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - text_.data())
                         : text_.size();
}

void Catalogue::prefetch(std::uint32_t number, int step) const {
    if (number >= first_.size() - 1) return;
    if (step == 0) {
        vt::prefetch(&first_[number]);
    } else if (first_[number] != first_[number + 1]) {
        const std::uint32_t* start = &lineStarts_[first_[number]];
        if (step == 1) {
            vt::prefetch(start);
        } else {
            // A line seldom takes more than two cache lines.
            vt::prefetch(text_.data() + *start);
            vt::prefetch(text_.data() + *start + 64);
        }
    }
}

std::optional<std::string_view> Catalogue::lookUp(std::uint32_t number, std::size_t length) {
    if (number >= first_.size() - 1 || first_[number] == first_[number + 1]) {
        resume_ = 0;
        return std::nullopt;
    }
    // The key's first line at or after where the search resumes; else wrap
    // round.
    const auto first = lineStarts_.begin() + first_[number];
    const auto last = lineStarts_.begin() + first_[number + 1];
    auto found = std::lower_bound(first, last, resume_);
    if (found == last) found = first;
    const std::size_t start = *found;
    std::size_t end = lineEnd(start);
    resume_ = end + 1;
    if (end < text_.size() && end > start && text_[end - 1] == '\r') --end;
    return catalogueText(text_.substr(start, end - start), length);
}

}  // namespace vt
