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
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sumsort/key_table.h"

namespace vt {

class Catalogue {
  public:
    // Takes the catalogue's text and indexes it once, for keys of at most
    // |longestKey| characters (the longest key that will be looked up), so
    // that no line is scanned further than such a key reaches. May throw
    // std::bad_alloc.
    explicit Catalogue(std::string text, std::size_t longestKey = std::string_view::npos);
    // The index views into the text: not to be copied or moved.
    Catalogue(const Catalogue&) = delete;
    Catalogue& operator=(const Catalogue&) = delete;

    // The catalogue text for |key|, found as described above, and moves the
    // search position on; nothing when no line names the key.
    std::optional<std::string_view> lookUp(std::string_view key);

    // Asks the memory for what a later lookUp(key) needs first.
    void prefetch(std::string_view key) const;

    // The line at which the next search begins.
    std::size_t resumeLine() const { return resume_; }

  private:
    // The lines that name a key: lineNumbers_[first .. first + count - 1],
    // in ascending order.
    struct Lines {
        std::uint32_t first = 0;
        std::uint32_t count = 0;
    };

    std::string text_;
    std::vector<std::string_view> lines_;
    std::vector<std::string_view> keys_;  // the keys that lines name, by number
    KeyTable<Lines> index_;
    std::vector<std::uint32_t> lineNumbers_;
    std::size_t resume_ = 0;
};

// The catalogue text of |line| for a key of |keyLength| characters.
std::string_view catalogueText(std::string_view line, std::size_t keyLength);

}  // namespace vt
