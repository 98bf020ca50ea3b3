// The sums of all quantity files of one summation, per distinct key, held
// in memory: each key's text once, its total, and (when asked for) its sum
// per file.
//
// Each file is summed per key in file order, starting from 0.0; at the end
// of the file each key's sum is taken through its two-decimal text and back
// (formatTwoDecimals, parseSum) and added to the key's total, files in the
// order they were added.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sumsort/key_table.h"

namespace vt {

class KeySums {
  public:
    // |perFile|: keep each file's sum per key, for columns().
    explicit KeySums(bool perFile);

    // Sums the records of |text| (the bytes of a quantity file up to its
    // first 0x1A) as the file numbered |file|; files come in rising order.
    // May throw std::bad_alloc, or std::length_error past 2^32 keys or key
    // bytes; the sums are then of no use.
    void addFile(std::string_view text, std::uint32_t file);

    std::size_t keyCount() const { return start_.size() - 1; }
    std::string_view key(std::uint32_t number) const {
        return std::string_view(texts_.data() + start_[number],
                                start_[number + 1] - start_[number]);
    }
    double total(std::uint32_t number) const { return totals_[number]; }
    std::size_t longestKey() const { return longest_; }

    // The number of |key|, or KeyTable::kNone; |hash| is keyHash(key).
    std::uint32_t find(std::string_view key, std::uint64_t hash) const {
        return table_.find(hash, [&](std::uint32_t n) { return this->key(n) == key; });
    }

    // The key numbers in key order (records.h). May throw std::bad_alloc.
    std::vector<std::uint32_t> keyOrder() const;

    // Gives up what only adding and finding need.
    void finishAdding();

    // A per-file sum: the file's number and the sum.
    struct Column {
        std::uint32_t file;
        double value;
    };
    // The per-file sums, grouped by key: those of key k are
    // column(order[first[k]]) .. column(order[first[k + 1] - 1]), in file
    // order. Afterwards the sums can be grouped no more. May throw
    // std::bad_alloc.
    void groupColumns(std::vector<std::uint32_t>& first, std::vector<std::uint32_t>& order);
    const Column& column(std::uint32_t i) const { return columns_[i]; }

  private:
    struct Current {
        std::uint32_t key;
        double sum;
    };
    void add(std::string_view key, std::uint64_t hash, double quantity);
    void endFile(std::uint32_t file);

    bool perFile_;
    KeyTable table_;
    std::string texts_;                 // the keys' texts, one after another
    std::vector<std::uint32_t> start_;  // where key n starts in texts_; one more at the end
    std::vector<double> totals_;
    std::size_t longest_ = 0;
    // The file being added: each key's place in current_ (valid when that
    // entry names the key), and its keys with their sums, in first
    // appearance.
    std::vector<std::uint32_t> place_;
    std::vector<Current> current_;
    // Per-file sums: key, file and value, in file order.
    std::vector<std::uint32_t> columnKeys_;
    std::vector<Column> columns_;
    std::string scratch_;
};

}  // namespace vt
