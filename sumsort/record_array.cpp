// Reading a record file's text into records grouped by key, and putting the
// keys in key order.
#include <algorithm>
#include <stdexcept>

#include "sumsort/key_table.h"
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

// A record read and packed, waiting for its key's slot to arrive.
struct Pending {
    RecordFields fields;
    PackedKey packed;
};

struct KeyTotal {
    double sum = 0.0;
    std::uint32_t count = 0;
};

}  // namespace

void readRecordLines(std::string_view text, RecordArray& out, bool keepRecords,
                     QuantityField field) {
    out = RecordArray{};
    std::size_t lines = 0;
    if (keepRecords) {
        forEachLine(text, [&](std::string_view) { ++lines; });
        if (lines >= kFree) throw std::length_error("too many records");
        out.records.reserve(lines);
    }
    std::vector<std::uint32_t> keyOfRecord;
    keyOfRecord.reserve(lines);
    std::vector<std::string_view> texts;
    // A file usually names each key several times: room for a key per four
    // records (or per 64 characters) spares most of the growing.
    KeyTable<KeyTotal> table(keepRecords ? lines / 4 : text.size() / 64);
    // Records go to the table in small batches, in file order, so that the
    // slots of a batch are fetched from memory together.
    constexpr std::size_t kBatch = 16;
    Pending batch[kBatch];
    std::size_t waiting = 0;
    auto addBatch = [&]() {
        for (std::size_t b = 0; b < waiting; ++b) {
            const RecordFields& fields = batch[b].fields;
            auto& slot = table.find(fields.key, batch[b].packed, texts);
            if (slot.key == texts.size()) texts.push_back(fields.key);
            slot.value.sum += fields.quantity;
            if (++slot.value.count == kFree) throw std::length_error("too many records");
            if (keepRecords) {
                out.records.push_back({fields.quantity, fields.index});
                keyOfRecord.push_back(slot.key);
            }
        }
        waiting = 0;
    };
    forEachLine(text, [&](std::string_view line) {
        Pending& pending = batch[waiting++];
        pending.fields = splitRecordLine(line, field);
        pending.packed = packKey(pending.fields.key);
        table.prefetch(pending.packed);
        if (waiting == kBatch) addBatch();
    });
    addBatch();

    // Each key's records, in file order, by counting.
    out.keys.resize(texts.size());
    std::size_t formBytes = 0;
    table.forEachKey([&](const auto& slot) {
        RecordKey& key = out.keys[slot.key];
        key.key = texts[slot.key];
        key.sum = slot.value.sum;
        key.count = slot.value.count;
        formBytes += key.key.size() + 4;
    });
    std::uint32_t first = 0;
    for (RecordKey& key : out.keys) {
        key.first = first;
        first += key.count;
        if (keepRecords) key.count = 0;  // counted again below, record by record
    }
    out.byKey.resize(out.records.size());
    for (std::uint32_t r = 0; r < keyOfRecord.size(); ++r) {  // empty without records
        RecordKey& key = out.keys[keyOfRecord[r]];
        out.byKey[key.first + key.count++] = r;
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
