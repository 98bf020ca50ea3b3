#include "sumsort/key_sums.h"

#include <algorithm>
#include <stdexcept>

#include "sumsort/grouping.h"
#include "sumsort/number_format.h"
#include "sumsort/record_scan.h"
#include "sumsort/records.h"

namespace vt {

namespace {

// The records of a file go to the table in small batches, so that the slots
// of a batch are fetched from memory together.
constexpr std::size_t kBatch = 16;

struct Pending {
    std::string_view key;
    std::uint64_t hash;
    double quantity;
};

template <typename T>
void makeRoomForOne(std::vector<T>& v) {
    if (v.size() == v.capacity()) v.reserve(v.size() < 64 ? 64 : v.size() * 2);
}

}  // namespace

KeySums::KeySums(bool perFile) : perFile_(perFile), start_(1, 0) {}

void KeySums::add(std::string_view key, std::uint64_t hash, double quantity) {
    // Room first: once the table holds a new key, its texts and sums follow
    // without failing.
    const auto next = static_cast<std::uint32_t>(keyCount());
    if (texts_.size() + key.size() >= 0xFFFFFFFFu || next == KeyTable::kNone - 1)
        throw std::length_error("too many keys");
    if (texts_.capacity() - texts_.size() < key.size())
        texts_.reserve(std::max(texts_.size() * 2, texts_.size() + key.size()));
    makeRoomForOne(start_);
    makeRoomForOne(totals_);
    makeRoomForOne(place_);
    makeRoomForOne(current_);
    const std::uint32_t number =
        table_.findOrAdd(hash, next, [&](std::uint32_t n) { return this->key(n) == key; });
    if (number == next) {
        texts_.append(key);
        start_.push_back(static_cast<std::uint32_t>(texts_.size()));
        totals_.push_back(0.0);
        place_.push_back(KeyTable::kNone);
        longest_ = std::max(longest_, key.size());
    }
    const std::uint32_t at = place_[number];
    if (at < current_.size() && current_[at].key == number) {
        current_[at].sum += quantity;
    } else {
        place_[number] = static_cast<std::uint32_t>(current_.size());
        current_.push_back({number, 0.0 + quantity});
    }
}

void KeySums::addFile(std::string_view text, std::uint32_t file) {
    current_.clear();
    Pending batch[kBatch];
    std::size_t waiting = 0;
    forEachRecord(text, [&](std::string_view key, double quantity) {
        const std::uint64_t hash = keyHash(key);
        table_.prefetch(hash);
        batch[waiting++] = {key, hash, quantity};
        if (waiting == kBatch) {
            for (const Pending& p : batch) add(p.key, p.hash, p.quantity);
            waiting = 0;
        }
    });
    for (std::size_t i = 0; i < waiting; ++i) add(batch[i].key, batch[i].hash, batch[i].quantity);
    endFile(file);
}

void KeySums::endFile(std::uint32_t file) {
    if (perFile_) {
        columnKeys_.reserve(columnKeys_.size() + current_.size());
        columns_.reserve(columns_.size() + current_.size());
    }
    for (const Current& c : current_) {
        // The sum as its two-decimal text holds it.
        scratch_.clear();
        appendTwoDecimals(scratch_, c.sum);
        const double value = parseSum(scratch_);
        totals_[c.key] += value;
        if (perFile_) {
            columnKeys_.push_back(c.key);
            columns_.push_back({file, value});
        }
    }
    current_.clear();
}

void KeySums::finishAdding() {
    table_ = KeyTable();
    std::vector<std::uint32_t>().swap(place_);
    std::vector<Current>().swap(current_);
}

std::vector<std::uint32_t> KeySums::keyOrder() const {
    // Each key's sort form once, its first 8 characters packed for quick
    // comparison.
    struct Entry {
        std::uint64_t head;
        std::uint32_t key;
    };
    std::string forms;
    std::vector<std::uint32_t> formStart;
    formStart.reserve(keyCount() + 1);
    forms.reserve(texts_.size() + 4 * keyCount());
    std::vector<Entry> entries(keyCount());
    for (std::uint32_t k = 0; k < keyCount(); ++k) {
        formStart.push_back(static_cast<std::uint32_t>(forms.size()));
        appendKeySortForm(forms, key(k));
        entries[k] = {sortHead(std::string_view(forms).substr(formStart.back())), k};
    }
    formStart.push_back(static_cast<std::uint32_t>(forms.size()));
    auto formOf = [&](std::uint32_t k) {
        return std::string_view(forms).substr(formStart[k], formStart[k + 1] - formStart[k]);
    };
    std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        if (a.head != b.head) return a.head < b.head;
        const int c = formOf(a.key).compare(formOf(b.key));
        if (c != 0) return c < 0;
        return key(a.key) < key(b.key);
    });
    std::vector<std::uint32_t> order(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) order[i] = entries[i].key;
    return order;
}

void KeySums::groupColumns(std::vector<std::uint32_t>& first, std::vector<std::uint32_t>& order) {
    groupByKey(
        columnKeys_.size(), keyCount(), [&](std::size_t i) { return columnKeys_[i]; },
        [](std::size_t i) { return static_cast<std::uint32_t>(i); }, first, order);
    std::vector<std::uint32_t>().swap(columnKeys_);
}

}  // namespace vt
