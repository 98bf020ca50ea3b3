// Reading a record file's text into records grouped by key, and putting the
// keys in key order.
#include "sumsort/record_array.h"

#include <algorithm>
#include <stdexcept>

#include "sumsort/grouping.h"
#include "sumsort/key_table.h"
#include "sumsort/text_file.h"

namespace vt {

namespace {

// Calls fn(line) for every line of |text| that is not empty.
template <typename Fn>
void forEachLine(std::string_view text, Fn&& fn) {
    forEachTextLine(text, [&fn](std::string_view line) {
        if (!line.empty()) fn(line);
    });
}

// A record read and hashed, waiting for its key's slot to arrive.
struct Pending {
    RecordFields fields;
    std::uint64_t hash;
};

}  // namespace

void readRecordLines(std::string_view text, RecordArray& out, bool keepRecords,
                     QuantityField field) {
    out = RecordArray{};
    std::size_t lines = 0;
    if (keepRecords) {
        forEachLine(text, [&](std::string_view) { ++lines; });
        if (lines >= KeyTable::kNone) throw std::length_error("too many records");
        out.records.reserve(lines);
    }
    std::vector<std::uint32_t> keyOfRecord;
    keyOfRecord.reserve(lines);
    // A file usually names each key several times: room for a key per four
    // records (or per 64 characters) spares most of the growing.
    KeyTable table(keepRecords ? lines / 4 : text.size() / 64);
    // Records go to the table in small batches, in file order, so that the
    // slots of a batch are fetched from memory together.
    constexpr std::size_t kBatch = 16;
    Pending batch[kBatch];
    std::size_t waiting = 0;
    auto addBatch = [&]() {
        for (std::size_t b = 0; b < waiting; ++b) {
            const RecordFields& fields = batch[b].fields;
            const auto next = static_cast<std::uint32_t>(out.keys.size());
            const std::uint32_t number = table.findOrAdd(batch[b].hash, next, [&](std::uint32_t n) {
                return out.keys[n].key == fields.key;
            });
            if (number == next) {
                RecordKey fresh;
                fresh.key = fields.key;
                out.keys.push_back(fresh);
            }
            RecordKey& key = out.keys[number];
            key.sum += fields.quantity;
            if (++key.count == KeyTable::kNone) throw std::length_error("too many records");
            if (keepRecords) {
                out.records.push_back({fields.quantity, fields.index});
                keyOfRecord.push_back(number);
            }
        }
        waiting = 0;
    };
    forEachLine(text, [&](std::string_view line) {
        Pending& pending = batch[waiting++];
        pending.fields = splitRecordLine(line, field);
        pending.hash = keyHash(pending.fields.key);
        table.prefetch(pending.hash);
        if (waiting == kBatch) addBatch();
    });
    addBatch();

    // Each key's records, in file order.
    std::vector<std::uint32_t> first;
    groupByKey(
        keyOfRecord.size(), out.keys.size(), [&](std::size_t r) { return keyOfRecord[r]; },
        [](std::size_t r) { return static_cast<std::uint32_t>(r); }, first, out.byKey);
    std::size_t formBytes = 0;
    for (std::size_t k = 0; k < out.keys.size(); ++k) {
        RecordKey& key = out.keys[k];
        if (keepRecords) key.first = first[k];
        formBytes += key.key.size() + 4;
    }
    if (!keepRecords) {
        std::uint32_t at = 0;
        for (RecordKey& key : out.keys) {
            key.first = at;
            at += key.count;
        }
    }

    // The forms' buffer is reserved in full, so views into it stay valid
    // (also when the array is moved: a vector's buffer moves with it).
    out.forms.reserve(formBytes);
    std::string form;
    for (RecordKey& key : out.keys) {
        form.clear();
        appendKeySortForm(form, key.key);
        const std::size_t at = out.forms.size();
        out.forms.insert(out.forms.end(), form.begin(), form.end());
        key.form = std::string_view(out.forms.data() + at, form.size());
        key.head = sortHead(key.form);
    }
}

void sortRecords(RecordArray& array) {
    std::sort(array.keys.begin(), array.keys.end(),
              [](const RecordKey& a, const RecordKey& b) { return compareRecordKeys(a, b) < 0; });
}

}  // namespace vt
