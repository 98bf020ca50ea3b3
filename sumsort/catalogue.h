// The product catalogue: its lines, looked up by key.
//
// A catalogue line names a key by its characters from the third on, closed
// by a double quote: ("12" "ks") is the line of the key 12. The first two
// characters are not examined. A line can name several keys when a double
// quote stands inside the third and following characters before the first
// space; keys never hold a space. The catalogue text of a line for a key of
// length L is what stands from position L + 3 (counting from 0) up to the
// line's last ")", or to the end of the line when it has none, and is empty
// when the last ")" stands before that position.
//
// Searches resume: each starts after the line that the previous search
// found, or at the first line after a search that found nothing, goes to the
// end and wraps round to the lines before; the first line in that order that
// names the key is the one found.
//
// Indexing reads each line once, up to its first space or as far as the
// longest key looked up reaches, whatever the keys' lengths: the keys a
// line names are hashed as prefixes of one text (PrefixHasher). They are
// looked up a batch at a time, in line order, the memory asked for what
// each look-up reads some keys before its turn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "sumsort/key_table.h"

namespace vt {

class Catalogue {
  public:
    // The keys that will be looked up, by number, as indexing asks for them:
    // for each key a line names, in line order, prefetch(hash), some keys
    // later prefetchKey(hash), and later still number(). The calls for
    // several keys interleave. A key's hash is keyHash(key).
    class Keys {
      public:
        // Asks the memory for where the search for |hash| begins.
        virtual void prefetch(std::uint64_t hash) const = 0;
        // Reads what prefetch(hash) asked for and asks for the key it leads
        // to; the answer goes to number() as |hint|.
        virtual std::uint32_t prefetchKey(std::uint64_t hash) const = 0;
        // The number of |key|, or KeyTable::kNone for a key nobody will
        // look up. May throw std::bad_alloc.
        virtual std::uint32_t number(std::string_view key, std::uint64_t hash,
                                     std::uint32_t hint) = 0;
        // Told once every key a line names has been numbered: what number()
        // needs may go.
        virtual void allNumbered() {}

      protected:
        ~Keys() = default;
    };

    // Indexes |text|, which the caller keeps alive, for the keys numbered
    // 0 .. keyCount - 1 by |keys|, of at most |longestKey| characters, for
    // lookUp(). May throw std::bad_alloc, or std::length_error for a text of
    // 4 GiB or more.
    Catalogue(std::string_view text, std::size_t longestKey, std::size_t keyCount, Keys& keys);
    // The index views into the text: not to be copied or moved.
    Catalogue(const Catalogue&) = delete;
    Catalogue& operator=(const Catalogue&) = delete;

    // The catalogue text for the key numbered |number| (of |length|
    // characters), found as described above, and moves the search position
    // on; nothing when no line names the key.
    std::optional<std::string_view> lookUp(std::uint32_t number, std::size_t length);

    // Asks the memory for what lookUp(number) reads, one step at a time, each
    // step some keys after the one before: 0 where the key's lines are
    // listed, 1 the first of them, 2 that line's text.
    void prefetch(std::uint32_t number, int step) const;

    // Where the next search begins, in bytes: at the start of a line, or
    // past the text's end.
    std::size_t resumeAt() const { return resume_; }

  private:
    void index(std::size_t longestKey, Keys& keys, std::size_t keyCount);
    // Where the line that starts at |start| ends: its line feed, or the
    // text's end.
    std::size_t lineEnd(std::size_t start) const;

    std::string_view text_;
    // Where the lines that name key k start: lineStarts_[first_[k] ..
    // first_[k + 1] - 1], in ascending order. Never empty once indexed.
    std::vector<std::uint32_t> first_;
    std::vector<std::uint32_t> lineStarts_;
    std::size_t resume_ = 0;
};

// The catalogue text of |line| for a key of |keyLength| characters.
std::string_view catalogueText(std::string_view line, std::size_t keyLength);

}  // namespace vt
