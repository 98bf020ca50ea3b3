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
// Indexing reads the catalogue a piece of whole lines at a time, each line
// once, up to its first space or as far as the longest key looked up
// reaches, whatever the keys' lengths: the keys a line names are hashed as
// prefixes of one text (PrefixHasher). They are looked up a batch at a
// time, in line order, the memory asked for what each look-up reads some
// keys before its turn. Only the lines that name a key looked up are kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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

    // A catalogue to be indexed for the keys numbered 0 .. keyCount - 1 by
    // |keys|, of at most |longestKey| characters, which stays alive while it
    // is indexed. |bytesHint| is the size the catalogue likely has.
    Catalogue(std::size_t longestKey, std::size_t keyCount, Keys& keys,
              std::uint64_t bytesHint = 0);
    // Not to be copied or moved while it is indexed.
    Catalogue(const Catalogue&) = delete;
    Catalogue& operator=(const Catalogue&) = delete;

    // Indexes |lines|: the catalogue's next lines, whole but for the last
    // piece, which may end without a line feed. May throw std::bad_alloc, or
    // std::length_error past 4 GiB of catalogue.
    void addLines(std::string_view lines);
    // Ends indexing, for lookUp(). May throw std::bad_alloc.
    void finish();

    // The catalogue text for the key numbered |number| (of |length|
    // characters), found as described above, and moves the search position
    // on; nothing when no line names the key.
    std::optional<std::string_view> lookUp(std::uint32_t number, std::size_t length);

    // Asks the memory for what lookUp(number) reads, one step at a time, each
    // step some keys after the one before: 0 where the key's lines are
    // listed, 1 the first of them, 2 that line's text.
    void prefetch(std::uint32_t number, int step) const;

    // Where the next search begins, in bytes of the catalogue: at the start
    // of a line, or past its end.
    std::size_t resumeAt() const { return resume_; }

  private:
    // A line that names a key looked up: where it starts in the catalogue,
    // how far its line feed (or the catalogue's end) is from there, and its
    // text (without line end) in kept_.
    struct Line {
        std::uint32_t at;
        std::uint32_t span;
        std::uint32_t kept;
        std::uint32_t length;
    };
    // A key a line names, waiting in a batch to be looked up: its hash,
    // where it starts in the piece being indexed, its length, where its line
    // starts and ends (its line feed, or the piece's end), and the hint of its
    // look-up.
    struct Candidate {
        std::uint64_t hash;
        std::uint32_t start;
        std::uint32_t length;
        std::uint32_t line;
        std::uint32_t lineEnd;
        std::uint32_t hint;
    };
    static constexpr std::size_t kCandidateBatch = 256;

    void lookUpBatch(std::string_view piece);
    void keep(std::string_view piece, const Candidate& c, std::uint32_t key);

    Keys& keys_;
    std::size_t longestKey_;
    std::size_t keyCount_;
    // The catalogue bytes indexed before the piece being indexed.
    std::size_t indexed_ = 0;
    Candidate batch_[kCandidateBatch];
    std::size_t waiting_ = 0;
    // The keys that the lines name, as (key number, line), in line order,
    // until finish() groups them by key.
    std::vector<std::pair<std::uint32_t, Line>> named_;
    // Where in the piece the line last kept starts, as long as it is in the
    // piece being indexed.
    std::size_t lastKeptAt_ = SIZE_MAX;
    std::string kept_;
    // The lines that name key k: lines_[first_[k] .. first_[k + 1] - 1], in
    // catalogue order. Never empty once indexed.
    std::vector<std::uint32_t> first_;
    std::vector<Line> lines_;
    std::size_t resume_ = 0;
};

// The catalogue text of |line| for a key of |keyLength| characters.
std::string_view catalogueText(std::string_view line, std::size_t keyLength);

}  // namespace vt
