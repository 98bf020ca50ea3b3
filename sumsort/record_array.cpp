// Reading a record file's text into records grouped by key, and putting the
// keys in key order.
#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>

#include "sumsort/records.h"
#include "sumsort/text_file.h"

namespace vt {

namespace {

constexpr std::uint32_t kFree = 0xFFFFFFFFu;

// Calls fn(line) for every line of |text| that is not empty.
template <typename Fn>
void forEachLine(std::string_view text, Fn&& fn) {
    forEachTextLine(text, [&fn](std::string_view line) {
        if (!line.empty()) fn(line);
    });
}

// A key's first 8 characters as a word, and its length: most keys are told
// apart, and found, by these alone.
struct Packed {
    std::uint64_t head = 0;
    std::uint32_t length = 0;
};

Packed pack(std::string_view key) {
    Packed p;
    char bytes[8] = {};
    std::memcpy(bytes, key.data(), std::min<std::size_t>(key.size(), 8));
    std::memcpy(&p.head, bytes, 8);
    p.length = static_cast<std::uint32_t>(std::min<std::size_t>(key.size(), 0xFFFFFFFFu));
    return p;
}

std::uint64_t hashOf(const Packed& p, std::string_view key) {
    std::uint64_t h = (p.head ^ p.length * 0xC2B2AE3D27D4EB4Fu) * 0x9E3779B97F4A7C15u;
    if (key.size() > 8) h ^= std::hash<std::string_view>()(key.substr(8));
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9u;
    return h ^ h >> 32;
}

// Open addressing over the distinct keys, at most 3/4 full. Each slot also
// keeps its key's sum and count, so that adding a record touches one slot.
class KeyTable {
  public:
    struct Slot {
        std::uint64_t head = 0;
        std::uint32_t length = 0;
        std::uint32_t key = kFree;
        double sum = 0.0;
        std::uint32_t count = 0;
    };

    // Room for |expected| keys without growing (at least 1024 slots).
    explicit KeyTable(std::size_t expected) : slots_(roomFor(expected)) {}

    // The slot of |key| among |texts|; a new one, numbered texts.size(), when
    // it is not there yet, in which case the caller appends it.
    Slot& find(std::string_view key, const std::vector<std::string_view>& texts) {
        const Packed p = pack(key);
        const auto fresh = static_cast<std::uint32_t>(texts.size());
        std::size_t i = static_cast<std::size_t>(hashOf(p, key) & (slots_.size() - 1));
        for (;; i = (i + 1) & (slots_.size() - 1)) {
            Slot& slot = slots_[i];
            if (slot.key == kFree) {
                slot = {p.head, p.length, fresh, 0.0, 0};
                if (++used_ * 4 <= slots_.size() * 3) return slot;
                return grow(texts, key);
            }
            if (slot.head == p.head && slot.length == p.length &&
                (key.size() <= 8 || texts[slot.key].substr(8) == key.substr(8))) {
                return slot;
            }
        }
    }

    // Calls fn(slot) for every key's slot.
    template <typename Fn>
    void forEachKey(Fn&& fn) const {
        for (const Slot& slot : slots_) {
            if (slot.key != kFree) fn(slot);
        }
    }

  private:
    static std::size_t roomFor(std::size_t expected) {
        std::size_t size = 1024;
        while (size * 3 < expected * 4) size *= 2;
        return size;
    }

    // Doubles the table and answers the new place of the slot of |added|,
    // the key just placed and not yet in |texts|.
    Slot& grow(const std::vector<std::string_view>& texts, std::string_view added) {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        Slot* placed = nullptr;
        for (const Slot& slot : old) {
            if (slot.key == kFree) continue;
            const bool isAdded = slot.key == texts.size();
            const std::string_view key = isAdded ? added : texts[slot.key];
            std::size_t i = static_cast<std::size_t>(hashOf({slot.head, slot.length}, key) &
                                                     (slots_.size() - 1));
            while (slots_[i].key != kFree) i = (i + 1) & (slots_.size() - 1);
            slots_[i] = slot;
            if (isAdded) placed = &slots_[i];
        }
        return *placed;
    }

    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};

}  // namespace

void readRecordLines(std::string_view text, RecordArray& out) {
    out = RecordArray{};
    std::size_t lines = 0;
    forEachLine(text, [&](std::string_view) { ++lines; });
    if (lines >= kFree) throw std::length_error("too many records");
    out.records.reserve(lines);

    std::vector<std::uint32_t> keyOfRecord;
    keyOfRecord.reserve(lines);
    std::vector<std::string_view> texts;
    // A file usually names each key several times; room for a key per four
    // records spares most of the growing.
    KeyTable table(lines / 4);
    forEachLine(text, [&](std::string_view line) {
        const RecordFields fields = splitRecordLine(line);
        out.records.push_back({fields.quantity, fields.index});
        KeyTable::Slot& slot = table.find(fields.key, texts);
        if (slot.key == texts.size()) texts.push_back(fields.key);
        slot.sum += fields.quantity;
        ++slot.count;
        keyOfRecord.push_back(slot.key);
    });

    // Each key's records, in file order, by counting.
    out.keys.resize(texts.size());
    std::size_t formBytes = 0;
    table.forEachKey([&](const KeyTable::Slot& slot) {
        RecordKey& key = out.keys[slot.key];
        key.key = texts[slot.key];
        key.sum = slot.sum;
        key.count = slot.count;
        formBytes += key.key.size() + 4;
    });
    std::uint32_t first = 0;
    for (RecordKey& key : out.keys) {
        key.first = first;
        first += key.count;
        key.count = 0;
    }
    out.byKey.resize(out.records.size());
    for (std::uint32_t r = 0; r < keyOfRecord.size(); ++r) {
        RecordKey& key = out.keys[keyOfRecord[r]];
        out.byKey[key.first + key.count++] = r;
    }

    // The forms' buffer is reserved in full, so views into it stay valid.
    out.forms.reserve(formBytes);
    for (RecordKey& key : out.keys) {
        const std::size_t at = out.forms.size();
        appendKeySortForm(out.forms, key.key);
        key.form = std::string_view(out.forms).substr(at);
        key.head = 0;
        for (std::size_t i = 0; i < 8; ++i) {
            const auto c = i < key.form.size() ? static_cast<unsigned char>(key.form[i]) : 0u;
            key.head = key.head << 8 | c;
        }
    }
}

void sortRecords(RecordArray& array) {
    std::sort(array.keys.begin(), array.keys.end(),
              [](const RecordKey& a, const RecordKey& b) { return compareRecordKeys(a, b) < 0; });
}

}  // namespace vt
