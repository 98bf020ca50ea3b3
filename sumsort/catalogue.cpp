#include "sumsort/catalogue.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

#include "sumsort/grouping.h"
#include "sumsort/sizes.h"

namespace vt {

std::string_view catalogueText(std::string_view line, std::size_t keyLength) {
    const std::size_t start = keyLength + 3;
    if (start >= line.size()) return {};
    const std::size_t close = line.rfind(')');
    if (close == std::string_view::npos) return line.substr(start);
    if (close < start) return {};
    return line.substr(start, close - start);
}

Catalogue::Catalogue(std::size_t longestKey, std::size_t keyCount, Keys& keys,
                     std::uint64_t bytesHint)
    : keys_(keys), longestKey_(longestKey), keyCount_(keyCount) {
    // Room for the whole catalogue, should every line be kept, so that the
    // kept lines are never copied to a larger block: only a hint, and room
    // not written is never resident (on Windows it is committed all the same).
    try {
        kept_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(bytesHint, 1u << 28)));
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
}

namespace {

// The slot where the search for a candidate begins is asked for 2 * kCandidatesAhead
// candidates before its look-up (as its line is read, for the first of a
// batch), the key that the slot leads to kCandidatesAhead candidates before.
constexpr std::size_t kCandidatesAhead = 8;

}  // namespace

void Catalogue::keep(std::string_view piece, const Candidate& c, std::uint32_t key) {
    if (c.line != lastKeptAt_) {
        lastKeptAt_ = c.line;
        // A carriage return before the line feed is no part of the line.
        std::size_t textEnd = c.lineEnd;
        if (c.lineEnd < piece.size() && textEnd > c.line && piece[textEnd - 1] == '\r') --textEnd;
        if (kept_.size() + (textEnd - c.line) >= 0xFFFFFFFFu)
            throw std::length_error("catalogue too large");
        const Line line{static_cast<std::uint32_t>(indexed_ + c.line), c.lineEnd - c.line,
                        static_cast<std::uint32_t>(kept_.size()),
                        static_cast<std::uint32_t>(textEnd - c.line)};
        kept_.append(piece.data() + c.line, textEnd - c.line);
        named_.emplace_back(key, line);
        return;
    }
    named_.emplace_back(key, named_.back().second);
}

void Catalogue::lookUpBatch(std::string_view piece) {
    Candidate* const batch = batch_;
    const std::size_t waiting = waiting_;
    for (std::size_t i = 0; i < waiting && i < kCandidatesAhead; ++i)
        batch[i].hint = keys_.prefetchKey(batch[i].hash);
    for (std::size_t i = 0; i < waiting; ++i) {
        if (i + 2 * kCandidatesAhead < waiting)
            keys_.prefetch(batch[i + 2 * kCandidatesAhead].hash);
        if (i + kCandidatesAhead < waiting)
            batch[i + kCandidatesAhead].hint = keys_.prefetchKey(batch[i + kCandidatesAhead].hash);
        const Candidate& c = batch[i];
        const std::uint32_t key =
            keys_.number(std::string_view(piece.data() + c.start, c.length), c.hash, c.hint);
        if (key != KeyTable::kNone) keep(piece, c, key);
    }
    waiting_ = 0;
}

void Catalogue::addLines(std::string_view piece) {
    // Every double quote from the third character of a line up to its first
    // space closes a key it names.
    if (sizeSum(indexed_, piece.size()) >= 0xFFFFFFFFu)
        throw std::length_error("catalogue too large");
    const char* const text = piece.data();
    const std::size_t size = piece.size();
    std::size_t at = 0;
    while (at < size) {
        const void* lf = std::memchr(text + at, '\n', size - at);
        const std::size_t end =
            lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - text) : size;
        PrefixHasher hasher(text + at + 2);
        for (std::size_t q = at + 2; q < end && q - at - 2 <= longestKey_ && text[q] != ' '; ++q) {
            if (text[q] != '"') continue;
            const std::size_t length = q - at - 2;
            Candidate& c = batch_[waiting_];
            c.hash = hasher.hashOf(length);
            c.start = static_cast<std::uint32_t>(at + 2);
            c.length = static_cast<std::uint32_t>(length);
            c.line = static_cast<std::uint32_t>(at);
            c.lineEnd = static_cast<std::uint32_t>(end);
            if (waiting_++ < 2 * kCandidatesAhead) keys_.prefetch(c.hash);
            if (waiting_ == kCandidateBatch) lookUpBatch(piece);
        }
        at = end + 1;
    }
    // The piece's place is taken by the next one.
    lookUpBatch(piece);
    lastKeptAt_ = SIZE_MAX;
    indexed_ += size;
}

void Catalogue::finish() {
    keys_.allNumbered();
    // Room for every key number, named or not, at once.
    std::size_t numbers = keyCount_;
    for (const auto& [key, line] : named_)
        numbers = std::max<std::size_t>(numbers, std::size_t{key} + 1);
    groupByKey(
        named_.size(), numbers, [&](std::size_t i) { return named_[i].first; },
        [&](std::size_t i) { return named_[i].second; }, first_, lines_);
    std::vector<std::pair<std::uint32_t, Line>>().swap(named_);
}

void Catalogue::prefetch(std::uint32_t number, int step) const {
    if (number >= first_.size() - 1) return;
    if (step == 0) {
        vt::prefetch(&first_[number]);
    } else if (first_[number] != first_[number + 1]) {
        const Line* line = &lines_[first_[number]];
        if (step == 1) {
            vt::prefetch(line);
        } else {
            // A line seldom takes more than two cache lines.
            vt::prefetch(kept_.data() + line->kept);
            vt::prefetch(kept_.data() + line->kept + 64);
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
    const auto first = lines_.begin() + first_[number];
    const auto last = lines_.begin() + first_[number + 1];
    auto found = std::lower_bound(first, last, resume_,
                                  [](const Line& line, std::size_t at) { return line.at < at; });
    if (found == last) found = first;
    resume_ = std::size_t{found->at} + found->span + 1;
    return catalogueText(std::string_view(kept_).substr(found->kept, found->length), length);
}

}  // namespace vt
