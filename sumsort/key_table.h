// A hash table of distinct keys for the summation's one-pass grouping: each
// key gets a number in the order of first appearance and a value of the
// caller's type. Keys are views that the caller keeps alive (the texts of
// the numbered keys), so the table holds no text of its own.
//
// A slot keeps the key's first 8 characters and length, so that most probes
// are decided without reading the key, and the value, so that adding to a
// key touches one slot. Lookups can be announced ahead (prefetch) so that
// the memory of several of them is fetched at once.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

namespace vt {

struct PackedKey {
    std::uint64_t head = 0;
    std::uint32_t length = 0;
    std::uint64_t hash = 0;

    // Where the search in a table of |size| slots (a power of two) begins.
    std::size_t start(std::size_t size) const {
        return static_cast<std::size_t>(hash) & (size - 1);
    }
};

inline PackedKey packKey(std::string_view key) {
    PackedKey p;
    char bytes[8] = {};
    std::memcpy(bytes, key.data(), std::min<std::size_t>(key.size(), 8));
    std::memcpy(&p.head, bytes, 8);
    p.length = static_cast<std::uint32_t>(std::min<std::size_t>(key.size(), 0xFFFFFFFFu));
    std::uint64_t h = (p.head ^ p.length * 0xC2B2AE3D27D4EB4Fu) * 0x9E3779B97F4A7C15u;
    if (key.size() > 8) h ^= std::hash<std::string_view>()(key.substr(8));
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9u;
    p.hash = h ^ h >> 32;
    return p;
}

template <typename Value>
class KeyTable {
  public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    struct Slot {
        std::uint64_t head = 0;
        std::uint32_t length = 0;
        std::uint32_t key = kNone;  // the key's number
        Value value{};
    };

    // Room for |expected| keys before the table first grows.
    explicit KeyTable(std::size_t expected = 0) {
        std::size_t size = 1024;
        while (size * 3 < expected * 4) size *= 2;
        slots_.resize(size);
    }

    // Asks the memory for the slot where the search for |p| begins.
    void prefetch(const PackedKey& p) const {
#if defined(__GNUC__) || defined(__clang__)
        __builtin_prefetch(&slots_[p.start(slots_.size())]);
#else
        (void)p;
#endif
    }

    // The slot of |key| (packed as |p|), whose texts by number are |texts|.
    // A key not yet there gets the number texts.size() and a fresh value; the
    // caller then appends it to |texts|.
    Slot& find(std::string_view key, const PackedKey& p,
               const std::vector<std::string_view>& texts) {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = p.start(slots_.size());; i = (i + 1) & mask) {
            Slot& slot = slots_[i];
            if (slot.key == kNone) {
                slot = {p.head, p.length, static_cast<std::uint32_t>(texts.size()), Value{}};
                if (++used_ * 4 <= slots_.size() * 3) return slot;
                return grow(texts, key);
            }
            if (slot.head == p.head && slot.length == p.length &&
                (key.size() <= 8 || texts[slot.key].substr(8) == key.substr(8))) {
                return slot;
            }
        }
    }

    // The slot of |key| if it is there, else null; the table is unchanged.
    const Slot* findExisting(std::string_view key, const PackedKey& p,
                             const std::vector<std::string_view>& texts) const {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = p.start(slots_.size());; i = (i + 1) & mask) {
            const Slot& slot = slots_[i];
            if (slot.key == kNone) return nullptr;
            if (slot.head == p.head && slot.length == p.length &&
                (key.size() <= 8 || texts[slot.key].substr(8) == key.substr(8))) {
                return &slot;
            }
        }
    }

    // Calls fn(slot) for the slot of every key.
    template <typename Fn>
    void forEachKey(Fn&& fn) {
        for (Slot& slot : slots_) {
            if (slot.key != kNone) fn(slot);
        }
    }

  private:
    // Doubles the table and answers the new place of the slot of |added|,
    // the key just placed and not yet in |texts|.
    Slot& grow(const std::vector<std::string_view>& texts, std::string_view added) {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        const std::size_t mask = slots_.size() - 1;
        Slot* placed = nullptr;
        for (const Slot& slot : old) {
            if (slot.key == kNone) continue;
            const bool isAdded = slot.key == texts.size();
            const PackedKey p = packKey(isAdded ? added : texts[slot.key]);
            std::size_t i = p.start(slots_.size());
            while (slots_[i].key != kNone) i = (i + 1) & mask;
            slots_[i] = slot;
            if (isAdded) placed = &slots_[i];
        }
        return *placed;
    }

    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};

}  // namespace vt
