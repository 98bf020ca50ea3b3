#include "sumsort/key_sums.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "sumsort/grouping.h"
#include "sumsort/number_format.h"
#include "sumsort/record_scan.h"
#include "sumsort/records.h"
#include "sumsort/sizes.h"
#include "sumsort/words.h"

namespace vt {

namespace {

// The records of a file go to the table in small batches: the slots of a
// batch are fetched from memory together, then the keys and sums they
// lead to, and only then is anything compared or added.
constexpr std::size_t kRecordBatch = 64;

template <typename Vector>
void makeRoomForOne(Vector& v) {
    if (v.size() == v.capacity()) v.reserve(v.size() < 64 ? 64 : roomProduct(v.size(), 2));
}

// Room for |hint| elements where memory gives it, else for twice the
// elements there are, else for |need| (which may fail).
template <typename Vector>
void reserveAhead(Vector& v, std::size_t need, std::size_t hint) {
    for (const std::size_t room : {hint, std::max(need, roomProduct(v.size(), 2))}) {
        try {
            v.reserve(room);
            return;
        } catch (const std::bad_alloc&) {
        } catch (const std::length_error&) {
        }
    }
    v.reserve(need);
}

// A key's sum in the file being added starts at +0.0 and is +0.0 after
// its records only when they sum to exactly zero (the sum of numbers is
// -0.0 only when all are -0.0, and it starts at +0.0): such a sum shows as
// 0.00, as for a file without the key, so it counts as no record at all.
bool untouched(double sum) { return std::bit_cast<std::uint64_t>(sum) == 0; }

// Asks the memory for both cache lines that |record| may straddle.
template <typename Record>
void prefetchWhole(const Record* record) {
    const auto* bytes = reinterpret_cast<const char*>(record);
    vt::prefetch(bytes);
    vt::prefetch(bytes + sizeof(Record) - 1);
}

// parseSum(formatTwoDecimals(sum)): the sum as its two-decimal text reads
// back, and that text in the form columnsOf() gives. Up to 15 digits the
// text is read as those digits over 100, which is exact in double and so
// the same value.
double readBack(double sum, std::string& text, ShownSum& shown) {
    const bool negative = std::signbit(sum);
    if (std::fabs(sum) < 1e12) {
        const std::uint64_t hundredths = hundredthsOf(sum);
        shown = ShownSum::ofHundredths(hundredths, negative);
        const double value = static_cast<double>(hundredths) / 100.0;
        return negative ? -value : value;
    }
    text.clear();
    appendTwoDecimals(text, sum);
    const double value = parseSum(text);
    shown = ShownSum::ofDouble(value);
    return value;
}

}  // namespace

KeySums::KeySums(bool perFile, std::size_t files)
    : perFile_(perFile), dense_(perFile), files_(files) {
    appendText(nullptr, 0);
}

void KeySums::reserveText(std::size_t length) {
    const std::size_t needed = sizeSum(sizeSum(textBytes_, length), kWordPadding);
    if (needed > textCapacity_) {
        const std::size_t capacity =
            std::max<std::size_t>({roomProduct(textCapacity_, 2), needed, std::size_t{1} << 12});
        std::unique_ptr<char[]> larger(new char[capacity]);
        if (textBytes_ != 0) std::memcpy(larger.get(), texts_.get(), textBytes_);
        texts_ = std::move(larger);
        textCapacity_ = capacity;
    }
}

void KeySums::appendText(const char* text, std::size_t length) {
    reserveText(length);
    if (length != 0) std::memcpy(texts_.get() + textBytes_, text, length);
    textBytes_ += length;
    std::memset(texts_.get() + textBytes_, 0, kWordPadding);
}

inline bool KeySums::same(const Key& k, const Pending& p) const {
    if (k.head != p.head || k.rest != p.rest || k.length != p.length) return false;
    return p.length <= 16 ||
           std::memcmp(texts_.get() + k.start + 16, p.text + 16, p.length - 16) == 0;
}

std::uint32_t KeySums::prefetchFound(std::uint64_t hash) const {
    const std::uint32_t n = table_.likely(hash);
    if (n != KeyTable::kNone) prefetchWhole(&keys_[n]);
    return n;
}

std::uint32_t KeySums::find(std::string_view key, std::uint64_t hash, std::uint32_t hint) const {
    if (key.size() >= 0xFFFFFFFFu) return KeyTable::kNone;
    Pending p{};
    p.text = key.data();
    p.length = static_cast<std::uint32_t>(key.size());
    p.head = key_hash::tail(key.data(), std::min<std::size_t>(key.size(), 8));
    if (key.size() > 8)
        p.rest = key_hash::tail(key.data() + 8, std::min<std::size_t>(key.size() - 8, 8));
    if (hint < keys_.size() && same(keys_[hint], p)) return hint;
    return table_.find(hash, [&](std::uint32_t n) { return same(keys_[n], p); });
}

void KeySums::sizeTable(std::uint64_t firstFileBytes) {
    tableSized_ = true;
    // Room for a key per 16 bytes of the first file, up to 2^20 keys (a
    // table of 16 MiB): a file usually names each key several times, so the
    // table seldom grows in the pass, and its slots lie far enough apart
    // that a search seldom goes past the first (each step past it is a jump
    // the processor seldom foresees). Only a hint: without the room, the
    // table grows as keys come.
    try {
        table_ = KeyTable(
            static_cast<std::size_t>(std::min<std::uint64_t>(firstFileBytes / 16, 1u << 20)));
    } catch (const std::bad_alloc&) {
    }
}

void KeySums::roomToList() {
    if (touched_.size() <= keys_.capacity()) touched_.resize(sizeSum(keys_.capacity(), 1));
}

std::uint32_t KeySums::findOrAdd(const Pending& p) {
    // Room first: once the table holds a new key, its text and sums follow
    // without failing.
    const auto next = static_cast<std::uint32_t>(keys_.size());
    if (sizeSum(sizeSum(textBytes_, p.length), kWordPadding) >= 0xFFFFFFFFu ||
        next == KeyTable::kNone - 1)
        throw std::length_error("too many keys");
    makeRoomForOne(keys_);
    makeRoomForOne(totals_);
    if (listing_) roomToList();
    reserveText(p.length);
    const std::uint32_t number =
        table_.findOrAdd(p.hash, next, [&](std::uint32_t n) { return same(keys_[n], p); });
    if (number == next) {
        const auto start = static_cast<std::uint32_t>(textBytes_);
        appendText(p.text, p.length);
        keys_.push_back({p.head, p.rest, 0.0, start, p.length});
        totals_.push_back(0.0);
        longest_ = std::max<std::size_t>(longest_, p.length);
    }
    return number;
}

void KeySums::addLines(std::string_view text, std::uint64_t fileBytes) {
    if (text.size() >= 0xFFFFFFFFu) throw std::length_error("text too large");
    bytesAdded_ = roomSum(bytesAdded_, text.size());
    if (!tableSized_) sizeTable(std::max<std::uint64_t>(fileBytes, text.size()));
    // What the records use, in locals that nothing else can reach, taken
    // again from the members whenever a new key may have moved them.
    struct Where {
        KeyTable::View table;
        Key* keys;
        // While the records list their keys, a key's first record in the
        // file goes to the touched list without a jump on whether it is the
        // first: every record writes its key at the next place, and only a
        // record that finds the key untouched moves on from it (a key whose
        // records sum back to zero is listed again). The list's last place is
        // written at most, whatever the sums' bits say (a count held there
        // tells endFile to go through all keys).
        std::uint32_t* touched;
        std::size_t touchedLast;
    };
    auto where = [this] {
        return Where{table_.view(), keys_.data(), touched_.data(),
                     touched_.empty() ? 0 : touched_.size() - 1};
    };
    Where at = where();
    const bool listing = listing_;
    std::size_t touchedCount = touchedCount_;
    // Two batches in flight: while the records of one are added, the keys
    // that the slots of the next lead to are on their way. A key the
    // first batch adds is found by the full search of the second.
    Pending batches[2][kRecordBatch];
    Pending* filling = batches[0];
    Pending* ahead = batches[1];
    // The next record's place in the batch being filled, and its end.
    Pending* next = filling;
    Pending* fillEnd = filling + kRecordBatch;
    std::size_t aheadCount = 0;
    auto fetchKeys = [&](Pending* batch, std::size_t count) {
        const KeyTable::View table = at.table;
        const Key* const keys = at.keys;
        for (std::size_t i = 0; i < count; ++i) {
            Pending& p = batch[i];
            p.likely = table.likely(p.hash);
            if (p.likely != KeyTable::kNone) prefetchWhole(keys + p.likely);
        }
    };
    // A loop for each way, so that records that list nothing test nothing.
    auto addBatch = [&](const Pending* batch, std::size_t count, auto lists) {
        Where w = at;
        std::size_t listed = touchedCount;
        for (std::size_t i = 0; i < count; ++i) {
            const Pending& p = batch[i];
            std::uint32_t n = p.likely;
            if (n == KeyTable::kNone || !same(w.keys[n], p)) {
                n = findOrAdd(p);
                w = where();
            }
            Key& key = w.keys[n];
            if constexpr (lists) {
                const bool first = untouched(key.sum);
                key.sum += p.quantity;
                w.touched[listed] = n;
                listed = std::min(listed + (first ? 1 : 0), w.touchedLast);
            } else {
                key.sum += p.quantity;
            }
        }
        at = w;
        touchedCount = listed;
    };
    auto addRecords = [&](const Pending* batch, std::size_t count) {
        if (listing) {
            addBatch(batch, count, std::true_type{});
        } else {
            addBatch(batch, count, std::false_type{});
        }
    };
    forEachPaddedRecord(text, [&](std::string_view key, double quantity) VT_RECORD_CALLBACK {
        Pending& p = *next++;
        const std::size_t length = key.size();
        p.text = key.data();
        p.length = static_cast<std::uint32_t>(length);
        // The key's first 16 bytes as two words (zeros past its end), and
        // from them its hash when they are all of it.
        const std::uint64_t first = loadWord(key.data());
        p.head = length >= 8 ? first : firstBytes(first, length);
        p.rest = length <= 8    ? 0
                 : length >= 16 ? loadWord(key.data() + 8)
                                : key_hash::paddedTail(key.data() + 8, length - 8);
        p.hash = length < 16 ? shortKeyHash(p.head, p.rest, length) : paddedKeyHash(key);
        p.quantity = quantity;
        at.table.prefetch(p.hash);
        if (next == fillEnd) {
            fetchKeys(filling, kRecordBatch);
            addRecords(ahead, aheadCount);
            std::swap(filling, ahead);
            aheadCount = kRecordBatch;
            next = filling;
            fillEnd = filling + kRecordBatch;
        }
    });
    const auto waiting = static_cast<std::size_t>(next - filling);
    fetchKeys(filling, waiting);
    addRecords(ahead, aheadCount);
    addRecords(filling, waiting);
    touchedCount_ = touchedCount;
}

void KeySums::endFile(std::uint32_t file) {
    // The report shows a value for each key and file: more of them than a
    // size can count is a report beyond any memory.
    const std::size_t cells = perFile_ ? sizeProduct(keys_.size(), files_) : 0;
    // Rows while they cost no more than the input read so far, and no more
    // than twice the sums one by one would (8 bytes a row's sum against 16
    // a sum with its file; that is seen once the file's keys are counted).
    const std::size_t limit =
        std::max<std::size_t>(bytesAdded_, std::size_t{1} << 16) / sizeof(double);
    if (dense_ && cells > limit) makeSparse(file);
    if (dense_ && rows_.size() < cells) {
        // Room for as many keys as their array has.
        if (rows_.capacity() < cells)
            rows_.reserve(std::max(cells, std::min(roomProduct(keys_.capacity(), files_), limit)));
        rows_.resize(cells);
        rowKeys_ = keys_.size();
    }
    Key* const keys = keys_.data();
    // The keys of the file: those listed, or at most all keys; those of an
    // unlisted file are counted only where the columns may lack room for all.
    std::size_t inFile = listing_ ? touchedCount_ : keys_.size();
    const auto lacksRoom = [&] { return columns_.capacity() < sizeSum(columns_.size(), inFile); };
    if (perFile_ && !dense_ && !listing_ && lacksRoom()) {
        inFile = 0;
        for (std::size_t n = 0; n < keys_.size(); ++n) inFile += untouched(keys[n].sum) ? 0 : 1;
    }
    if (perFile_ && !dense_ && lacksRoom()) {
        // As much room as the files left would need if each held as many
        // keys as this one: files alike take it once, not again and again.
        // That room is a guess: where memory refuses it, the arrays grow.
        const std::size_t need = columns_.size() + inFile;
        const std::size_t hint = roomSum(need, roomProduct(inFile, files_ - file - 1));
        reserveAhead(columnKeys_, need, hint);
        reserveAhead(columns_, need, hint);
    }
    std::string text;
    double* const totals = totals_.data();
    const bool inRows = perFile_ && dense_;
    ShownSum* const rows = rows_.data();
    std::size_t taken = 0;
    auto take = [&](std::uint32_t n) {
        ShownSum shown;
        totals[n] += readBack(keys[n].sum, text, shown);
        keys[n].sum = 0.0;
        ++taken;
        if (inRows) {
            rows[std::size_t{n} * files_ + file] = shown;
        } else if (perFile_) {
            columnKeys_.push_back(n);
            columns_.push_back(Column::of(file, shown));
        }
    };
    // All keys, in number order so that the arrays are read and written
    // front to back, when the records kept no list or most keys are in it.
    const bool all = !listing_ || roomProduct(touchedCount_, 4) >= keys_.size();
    const std::size_t count = all ? keys_.size() : touchedCount_;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t n = all ? static_cast<std::uint32_t>(i) : touched_[i];
        if (!untouched(keys[n].sum)) take(n);
    }
    touchedCount_ = 0;
    entries_ = roomSum(entries_, taken);
    if (dense_ && sizeProduct(keys_.size(), file + std::size_t{1}) > roomProduct(entries_, 2))
        makeSparse(file + 1);
    // The next file likely holds about as many of the keys as this one.
    const bool listNext = file + std::size_t{1} < files_ && roomProduct(taken, 4) < keys_.size();
    if (listNext) roomToList();
    listing_ = listNext;
}

void KeySums::makeSparse(std::uint32_t lastFile) {
    // The sums of the files before this one move from the rows; a 0.00 in a
    // row reads as a file without the key, which shows the same.
    dense_ = false;
    std::size_t count = 0;
    for (const ShownSum shown : rows_) count += shown.isZero() ? 0 : 1;
    columnKeys_.reserve(count);
    columns_.reserve(count);
    for (std::uint32_t f = 0; f < lastFile; ++f) {
        for (std::size_t n = 0; n < rowKeys_; ++n) {
            const ShownSum v = rows_[n * files_ + f];
            if (!v.isZero()) {
                columnKeys_.push_back(static_cast<std::uint32_t>(n));
                columns_.push_back(Column::of(f, v));
            }
        }
    }
    std::vector<ShownSum>().swap(rows_);
    rowKeys_ = 0;
}

void KeySums::finishFiles() {
    std::vector<std::uint32_t>().swap(touched_);
    touchedCount_ = 0;
    for (std::size_t n = 0; n < keys_.size(); ++n) keys_[n].sum = totals_[n];
    std::vector<double>().swap(totals_);
    // The arrays grow by doubling: room left over for keys that never came
    // is given back where it is more than a MiB, at the cost of a copy;
    // where memory runs out for the copy, the room stays.
    constexpr std::size_t kSpare = std::size_t{1} << 20;
    try {
        if (textCapacity_ - textBytes_ > kSpare) {
            std::unique_ptr<char[]> exact(new char[textBytes_ + kWordPadding]);
            std::memcpy(exact.get(), texts_.get(), textBytes_ + kWordPadding);
            texts_ = std::move(exact);
            textCapacity_ = textBytes_ + kWordPadding;
        }
        if (roomProduct(keys_.capacity() - keys_.size(), sizeof(Key)) > kSpare) {
            std::vector<Key>(keys_.begin(), keys_.end()).swap(keys_);
        }
    } catch (const std::bad_alloc&) {
    }
}

void KeySums::finishAdding() {
    table_ = KeyTable();
    std::vector<std::uint32_t>().swap(touched_);
}

std::vector<std::uint32_t> KeySums::keyOrder() const {
    // Each key's sort head, packed for quick comparison (in two halves, so
    // that an entry takes 12 bytes).
    struct Entry {
        std::uint32_t high;
        std::uint32_t low;
        std::uint32_t key;
        std::uint64_t head() const { return std::uint64_t{high} << 32 | low; }
    };
    std::vector<Entry> entries(keyCount());
    for (std::uint32_t k = 0; k < keyCount(); ++k) {
        const std::uint64_t head = keySortHead(key(k));
        entries[k] = {static_cast<std::uint32_t>(head >> 32), static_cast<std::uint32_t>(head), k};
    }
    // By head first, a byte at a time from the last (a pass is left out
    // where all heads have the same byte), then each run of equal heads by
    // the rest of the form and the key.
    {
        // The counts of every byte of the heads in one pass over them.
        std::vector<std::uint32_t> counts(8 * 256, 0);
        for (const Entry& e : entries) {
            for (std::size_t byte = 0; byte < 4; ++byte) {
                ++counts[byte * 256 + ((e.low >> (8 * byte)) & 0xFF)];
                ++counts[(byte + 4) * 256 + ((e.high >> (8 * byte)) & 0xFF)];
            }
        }
        std::vector<Entry> sorted(entries.size());
        for (std::size_t byte = 0; byte < 8; ++byte) {
            std::uint32_t* const count = counts.data() + byte * 256;
            if (std::find(count, count + 256, entries.size()) != count + 256) continue;
            std::uint32_t place = 0;
            for (std::size_t b = 0; b < 256; ++b) place += std::exchange(count[b], place);
            // A byte of one half: shifts of 32 bits, which a 32-bit processor makes at once.
            const bool high = byte >= 4;
            const int shift = static_cast<int>(8 * (byte % 4));
            for (const Entry& e : entries)
                sorted[count[((high ? e.high : e.low) >> shift) & 0xFF]++] = e;
            entries.swap(sorted);
        }
    }
    for (std::size_t from = 0; from < entries.size();) {
        std::size_t to = from + 1;
        while (to < entries.size() && entries[to].head() == entries[from].head()) ++to;
        if (to - from > 1) {
            std::sort(entries.begin() + static_cast<std::ptrdiff_t>(from),
                      entries.begin() + static_cast<std::ptrdiff_t>(to),
                      [&](const Entry& a, const Entry& b) {
                          const int c =
                              compareSortRests(keySortRest(key(a.key)), keySortRest(key(b.key)));
                          if (c != 0) return c < 0;
                          return key(a.key) < key(b.key);
                      });
        }
        from = to;
    }
    std::vector<std::uint32_t> order(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) order[i] = entries[i].key;
    return order;
}

void KeySums::arrangeColumns(const std::vector<std::uint32_t>& order) {
    if (!perFile_ || dense_) return;
    std::vector<std::uint32_t> place(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) place[order[i]] = static_cast<std::uint32_t>(i);
    std::vector<Column> byPlace;
    groupByKey(
        columnKeys_.size(), keyCount(), [&](std::size_t i) { return place[columnKeys_[i]]; },
        [&](std::size_t i) { return columns_[i]; }, first_, byPlace);
    std::vector<std::uint32_t>().swap(columnKeys_);
    columns_.swap(byPlace);
}

void KeySums::columnsOf(std::size_t place, std::uint32_t number, ShownSum* out) const {
    if (dense_) {
        if (number < rowKeys_) {
            std::copy_n(&rows_[std::size_t{number} * files_], files_, out);
        } else {
            std::fill(out, out + files_, ShownSum());
        }
        return;
    }
    std::fill(out, out + files_, ShownSum());
    for (std::uint32_t c = first_[place]; c < first_[place + 1]; ++c)
        out[columns_[c].file] = columns_[c].shown();
}

void KeySums::prefetch(std::uint32_t number) const {
    prefetchWhole(&keys_[number]);
    if (!totals_.empty()) vt::prefetch(&totals_[number]);
    if (number < rowKeys_) {
        const ShownSum* row = &rows_[std::size_t{number} * files_];
        vt::prefetch(row);
        vt::prefetch(row + files_ - 1);
    }
}

void KeySums::prefetchText(std::uint32_t number) const {
    vt::prefetch(texts_.get() + keys_[number].start);
}

}  // namespace vt
