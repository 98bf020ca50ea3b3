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
#include <memory>
#include <string_view>
#include <vector>

#include "sumsort/key_table.h"
#include "sumsort/shown_sum.h"

namespace vt {

class KeySums {
  public:
    // |perFile|: keep each file's sum per key, of the |files| files that
    // will be added, for columnsOf().
    KeySums(bool perFile, std::size_t files);

    // Sums the records of |text|, whole lines of the file being added (of
    // its bytes up to its first 0x1A, followed by kWordPadding readable
    // bytes), after the lines of it before; |fileBytes| is the size the file
    // reports, a hint. Files come in rising order, each ended by endFile().
    // May throw std::bad_alloc, or std::length_error past 2^32 keys or key
    // bytes; the sums are then of no use.
    void addLines(std::string_view text, std::uint64_t fileBytes);
    // Ends the file numbered |file|. May throw std::bad_alloc, or (with
    // per-file sums) std::length_error past as many keys times files as a
    // size counts; the sums are then of no use.
    void endFile(std::uint32_t file);

    std::size_t keyCount() const { return keys_.size(); }
    std::string_view key(std::uint32_t number) const {
        return std::string_view(texts_.get() + keys_[number].start, keys_[number].length);
    }
    double total(std::uint32_t number) const {
        return totals_.empty() ? keys_[number].sum : totals_[number];
    }
    std::size_t longestKey() const { return longest_; }

    // The number of |key|, or KeyTable::kNone; |hash| is keyHash(key).
    // |hint| is a number the key likely has, tried first: one that is not the
    // key's only costs time.
    std::uint32_t find(std::string_view key, std::uint64_t hash,
                       std::uint32_t hint = KeyTable::kNone) const;

    // find() in steps, for many keys looked up in turn: prefetchFind(hash)
    // asks the memory for where the search begins; some time later
    // prefetchFound(hash) reads that and asks for the key it likely leads
    // to, whose number (or KeyTable::kNone) is the hint of find(), later
    // still.
    void prefetchFind(std::uint64_t hash) const { table_.prefetch(hash); }
    std::uint32_t prefetchFound(std::uint64_t hash) const;

    // The key numbers in key order (records.h). May throw std::bad_alloc.
    std::vector<std::uint32_t> keyOrder() const;

    // Ends adding: gives up what only adding needs and, where memory allows
    // the copy, the room the arrays kept for more keys. No file is added
    // after it.
    void finishFiles();
    // Gives up what only finding needs.
    void finishAdding();

    // Makes the per-file sums ready to be read by place in |order| (a
    // permutation of the key numbers). May throw std::bad_alloc.
    void arrangeColumns(const std::vector<std::uint32_t>& order);
    // The per-file sums of the key order[place] (its number |number|), in
    // file order, into out[0 .. files - 1], as the report shows them (0.00
    // for a file that lacks the key).
    void columnsOf(std::size_t place, std::uint32_t number, ShownSum* out) const;

    // Asks the memory for key(number) and total(number): first for where
    // they are, then (some time later) for the key's text.
    void prefetch(std::uint32_t number) const;
    void prefetchText(std::uint32_t number) const;

  private:
    // A key: its first 16 bytes (zeros after a shorter key) as two words,
    // its sum in the file being added (from +0.0; after finishFiles(), its
    // total), where its text starts in texts_ and its length.
    // Together, so that a record of the file costs one fetch of them, and
    // a key of up to 16 bytes is compared without its text.
    struct Key {
        std::uint64_t head;
        std::uint64_t rest;
        double sum;
        std::uint32_t start;
        std::uint32_t length;
    };
    struct Pending {
        const char* text;
        std::uint64_t hash;
        std::uint64_t head;
        std::uint64_t rest;
        std::uint32_t length;
        std::uint32_t likely;
        double quantity;
    };
    bool same(const Key& key, const Pending& p) const;
    std::uint32_t findOrAdd(const Pending& p);
    // Gives the table room for the keys a first file of |firstFileBytes|
    // likely holds.
    void sizeTable(std::uint64_t firstFileBytes);
    void reserveText(std::size_t length);
    // Keeps touched_ longer than keys_ can grow without moving.
    void roomToList();
    void appendText(const char* text, std::size_t length);

    bool perFile_;
    bool tableSized_ = false;
    KeyTable table_;
    std::vector<Key> keys_;
    // The keys' texts one after another, then kWordPadding zero bytes.
    std::unique_ptr<char[]> texts_;
    std::size_t textBytes_ = 0;
    std::size_t textCapacity_ = 0;
    // Until finishFiles(), which moves them into the keys.
    std::vector<double> totals_;
    std::size_t longest_ = 0;
    // Whether the records of the file being added list its keys: only
    // where the file before held under a quarter of all keys (a first file
    // holds all it has), since otherwise its end goes through all keys.
    bool listing_ = false;
    // The list: the keys of the file in first appearance, the first
    // touchedCount_ of touched_, with room (roomToList()) while the records
    // list.
    std::vector<std::uint32_t> touched_;
    std::size_t touchedCount_ = 0;
    // Per-file sums, while few keys are missing from the files: a row of
    // |files_| sums per key, by key number.
    bool dense_ = true;
    std::size_t files_;
    std::vector<ShownSum> rows_;
    std::size_t rowKeys_ = 0;  // the keys that have rows: rows_.size() / files_
    std::size_t bytesAdded_ = 0;
    std::size_t entries_ = 0;  // keys summed in a file, over the files so far
    // Otherwise: key, file and shown sum, one per key a file holds; grouped by
    // place in arrangeColumns().
    // The shown sum in two halves, so that a column takes 12 bytes.
    struct Column {
        std::uint32_t file;
        std::uint32_t low;
        std::uint32_t high;
        static Column of(std::uint32_t file, ShownSum shown) {
            return {file, static_cast<std::uint32_t>(shown.bits()),
                    static_cast<std::uint32_t>(shown.bits() >> 32)};
        }
        ShownSum shown() const { return ShownSum::ofBits(std::uint64_t{high} << 32 | low); }
    };
    void makeSparse(std::uint32_t lastFile);
    std::vector<std::uint32_t> columnKeys_;
    std::vector<Column> columns_;
    std::vector<std::uint32_t> first_;
};

}  // namespace vt
