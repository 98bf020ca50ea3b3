// A hash table of distinct keys for the summation's one-pass grouping. The
// caller numbers its keys and keeps their texts and values in arrays of its
// own, by number; the table keeps only, per slot, 32 bits of the key's hash
// and its number, so that a probe touches 8 bytes and a table of a million
// keys stays small. Keys are compared by a function the caller passes.
//
// The hash (keyHash) is built word by word over the key's bytes, so that the
// hashes of all prefixes of a text can be had in one pass over it
// (PrefixHasher): a catalogue line names keys at many lengths.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "sumsort/sizes.h"
#include "sumsort/words.h"

namespace vt {

namespace key_hash {

// The |rest| bytes (up to 8) at |p| as the low bytes of a word, as
// loadWord() reads them, in at most three loads, none of them past the
// |rest| bytes.
inline std::uint64_t tail(const char* p, std::size_t rest) {
    if (rest >= 4) {
        std::uint32_t low;
        std::uint32_t high;
        std::memcpy(&low, p, 4);
        std::memcpy(&high, p + rest - 4, 4);
        return low | std::uint64_t{high} << (8 * (rest - 4));
    }
    if (rest == 0) return 0;
    auto byte = [p](std::size_t i) {
        return std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
    };
    return byte(0) | byte(rest / 2) | byte(rest - 1);
}

// The same for |rest| up to 8, when at least 8 bytes can be read at |p|
// (the bytes past the key do not count).
inline std::uint64_t paddedTail(const char* p, std::size_t rest) {
    return firstBytes(loadWord(p), rest);
}

inline std::uint64_t step(std::uint64_t h, std::uint64_t w) {
    return ((h << 23 | h >> 41) ^ w) * 0x9E3779B97F4A7C15u;
}

inline constexpr std::uint64_t kLengthFactor = 0xC2B2AE3D27D4EB4Fu;

// length * kLengthFactor for the lengths of most keys, from a table: a
// 64-bit product takes three multiplications on a 32-bit processor.
inline constexpr auto kLengthMixes = [] {
    std::array<std::uint64_t, 16> mixes{};
    for (std::size_t length = 0; length < mixes.size(); ++length)
        mixes[length] = length * kLengthFactor;
    return mixes;
}();

// The hash of a key of |length| bytes from the state after its whole words
// and the word of its last bytes (tail()).
inline std::uint64_t finish(std::uint64_t h, std::uint64_t last, std::size_t length) {
    h = step(h, last) ^
        (length < kLengthMixes.size() ? kLengthMixes[length]
                                      : static_cast<std::uint64_t>(length) * kLengthFactor);
    return h ^ h >> 32;
}

// The hash of |key|: its whole words, then the word of its last bytes as
// |lastBytes| (tail or paddedTail) reads them.
template <typename LastBytes>
std::uint64_t ofWords(std::string_view key, LastBytes lastBytes) {
    const char* p = key.data();
    std::uint64_t h = 0;
    std::size_t n = key.size();
    for (; n >= 8; n -= 8, p += 8) h = step(h, loadWord(p));
    return finish(h, lastBytes(p, n), key.size());
}

}  // namespace key_hash

inline std::uint64_t keyHash(std::string_view key) {
    return key_hash::ofWords(key, key_hash::tail);
}

// keyHash(key), for a key that is followed by at least 8 readable bytes.
inline std::uint64_t paddedKeyHash(std::string_view key) {
    return key_hash::ofWords(key, key_hash::paddedTail);
}

// keyHash(key) for a key of |length| < 16 bytes, from its first 8 bytes
// (|head|) and the rest (|rest|), each as key_hash::tail reads them.
inline std::uint64_t shortKeyHash(std::uint64_t head, std::uint64_t rest, std::size_t length) {
    return length < 8 ? key_hash::finish(0, head, length)
                      : key_hash::finish(key_hash::step(0, head), rest, length);
}

// The hashes of the prefixes of one text, longer and longer: hashOf(n) is
// keyHash(text.substr(0, n)) for n never smaller than the last n asked.
class PrefixHasher {
  public:
    explicit PrefixHasher(const char* text) : text_(text) {}
    std::uint64_t hashOf(std::size_t length) {
        for (; done_ + 8 <= length; done_ += 8) h_ = key_hash::step(h_, loadWord(text_ + done_));
        return key_hash::finish(h_, key_hash::tail(text_ + done_, length - done_), length);
    }

  private:
    const char* text_;
    std::size_t done_ = 0;
    std::uint64_t h_ = 0;
};

// Asks the memory for the line at |p| ahead of its use.
inline void prefetch(const void* p) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}

class KeyTable {
  public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

  private:
    struct Slot {
        std::uint32_t tag = 0;  // the hash's low 32 bits; they also place the slot
        std::uint32_t number = kNone;
    };

  public:
    // Room for |expected| keys before the table first grows.
    explicit KeyTable(std::size_t expected = 0) {
        std::size_t size = 1024;
        while (size / 4 * 3 < expected) size = sizeProduct(size, 2);
        slots_.resize(size);
    }

    // Asks the memory for the slot where the search for |hash| begins.
    void prefetch(std::uint64_t hash) const { view().prefetch(hash); }

    // The number of the key with |hash| for which same(number) holds, or
    // kNone.
    template <typename Same>
    std::uint32_t find(std::uint64_t hash, Same&& same) const {
        return slots_[probe(static_cast<std::uint32_t>(hash), same)].number;
    }

    // The same, but a key not there is added with the number |added|, which
    // is then the answer. May throw std::bad_alloc or std::length_error when
    // the table grows.
    template <typename Same>
    std::uint32_t findOrAdd(std::uint64_t hash, std::uint32_t added, Same&& same) {
        const auto tag = static_cast<std::uint32_t>(hash);
        Slot& slot = slots_[probe(tag, same)];
        if (slot.number != kNone) return slot.number;
        if (used_ + 1 > slots_.size() / 4 * 3) {
            grow();
            slots_[probe(tag, same)] = {tag, added};
        } else {
            slot = {tag, added};
        }
        ++used_;
        return added;
    }

    // The number in the first slot of the search for |hash| that has the
    // same 32 bits of it: the likely answer of find(), to be fetched ahead.
    std::uint32_t likely(std::uint64_t hash) const { return view().likely(hash); }

    std::size_t size() const { return used_; }

    // prefetch() and likely() on the table as it stands, for a loop that
    // asks them often: valid until the table next grows.
    class View {
      public:
        void prefetch(std::uint64_t hash) const {
            vt::prefetch(slots_ + (static_cast<std::size_t>(hash) & mask_));
        }
        std::uint32_t likely(std::uint64_t hash) const {
            auto any = [](std::uint32_t) { return true; };
            return slots_[probe(slots_, mask_, static_cast<std::uint32_t>(hash), any)].number;
        }

      private:
        friend class KeyTable;
        View(const Slot* slots, std::size_t mask) : slots_(slots), mask_(mask) {}
        const Slot* slots_;
        std::size_t mask_;
    };
    View view() const { return View(slots_.data(), slots_.size() - 1); }

  private:
    // The slot of the key, or the free slot where it would go, in |slots|
    // of |mask| + 1.
    template <typename Same>
    static std::size_t probe(const Slot* slots, std::size_t mask, std::uint32_t tag, Same& same) {
        for (std::size_t i = tag & mask;; i = (i + 1) & mask) {
            const Slot& slot = slots[i];
            if (slot.number == kNone || (slot.tag == tag && same(slot.number))) return i;
        }
    }
    template <typename Same>
    std::size_t probe(std::uint32_t tag, Same& same) const {
        return probe(slots_.data(), slots_.size() - 1, tag, same);
    }

    void grow() {
        std::vector<Slot> old(sizeProduct(slots_.size(), 2));
        old.swap(slots_);
        const std::size_t mask = slots_.size() - 1;
        for (const Slot& slot : old) {
            if (slot.number == kNone) continue;
            std::size_t i = slot.tag & mask;
            while (slots_[i].number != kNone) i = (i + 1) & mask;
            slots_[i] = slot;
        }
    }

    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};

}  // namespace vt
