// Record files of any bytes: line splitting, the fields of each record, the
// grouping by key and the key order.
//
// The lines are split here as well, plainly (at each line feed, less one
// carriage return before it, empty lines left out), and every record array
// is checked against them:
// - one key per distinct key text, with its records in file order, its
//   quantities those of its lines, its sum their sum in file order, and the
//   sort form of the key alone; no key holds a space or a line end;
// - the comparison is a strict weak order on a sample of the keys:
//   irreflexive, antisymmetric and transitive, equal for equal key texts
//   wherever they are stored, and it agrees with comparing the sort forms
//   and then the key texts as unsigned characters;
// - after sorting, the keys are strictly in that order;
// - reading keys only (as the summation reads quantity files) gives the
//   same keys, sums and counts, and sorts them alike.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "sumsort/records.h"

namespace {

void require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

int sign(int c) { return (c > 0) - (c < 0); }

// Sort forms first, then key texts, as unsigned characters.
int plainCompare(const vt::RecordKey& a, const vt::RecordKey& b) {
    const int c = a.form.compare(b.form);
    return sign(c != 0 ? c : a.key.compare(b.key));
}

constexpr std::size_t kSample = 24;

void checkOrderOnSample(const std::vector<vt::RecordKey>& keys) {
    const std::size_t n = std::min(keys.size(), kSample);
    for (std::size_t i = 0; i < n; ++i) {
        require(vt::compareRecordKeys(keys[i], keys[i]) == 0, "a key compares equal to itself");
        // The same key text and form, stored elsewhere.
        const std::string form(keys[i].form), text(keys[i].key);
        vt::RecordKey copy = keys[i];
        copy.form = form;
        copy.key = text;
        require(vt::compareRecordKeys(keys[i], copy) == 0, "equal keys compare equal");
        for (std::size_t j = 0; j < n; ++j) {
            const int ij = vt::compareRecordKeys(keys[i], keys[j]);
            require(ij == plainCompare(keys[i], keys[j]), "forms, then key texts");
            require(ij == -vt::compareRecordKeys(keys[j], keys[i]), "antisymmetric");
            for (std::size_t k = 0; k < n; ++k) {
                const int jk = vt::compareRecordKeys(keys[j], keys[k]);
                if (ij <= 0 && jk <= 0)
                    require(vt::compareRecordKeys(keys[i], keys[k]) <= 0, "transitive");
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    // The plain split: key text -> the quantities of its lines, in order.
    std::map<std::string_view, std::vector<double>> lines;
    std::size_t records = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t lf = text.find('\n', at);
        if (lf == std::string::npos) lf = text.size();
        std::string_view line(text.data() + at, lf - at);
        if (lf < text.size() && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        at = lf + 1;
        if (line.empty()) continue;
        const vt::RecordFields fields = vt::splitRecordLine(line);
        require(fields.key == line.substr(0, line.find(' ')), "the key ends at the first space");
        lines[fields.key].push_back(fields.quantity);
        ++records;
    }

    vt::RecordArray array;
    vt::readRecordLines(text, array);
    require(array.records.size() == records, "one record per non-empty line");
    require(array.keys.size() == lines.size(), "one key per distinct key text");
    require(array.byKey.size() == records, "every record under its key");
    std::vector<bool> seen(records, false);
    for (const vt::RecordKey& key : array.keys) {
        require(key.key.find_first_of(" \n") == std::string_view::npos, "no space or line feed");
        require(key.form == vt::keySortForm(key.key), "the form is the key's");
        const auto it = lines.find(key.key);
        require(it != lines.end() && it->second.size() == key.count, "the key's records");
        double sum = 0.0;
        for (std::uint32_t r = 0; r < key.count; ++r) {
            const std::uint32_t record = array.byKey[key.first + r];
            require(record < records && !seen[record], "each record once");
            seen[record] = true;
            if (r > 0) require(array.byKey[key.first + r - 1] < record, "in file order");
            require(array.records[record].quantity == it->second[r], "the line's quantity");
            sum += it->second[r];
        }
        require(key.sum == sum || (std::isnan(key.sum) && std::isnan(sum)),
                "the sum in file order");
    }
    checkOrderOnSample(array.keys);

    // Keys only, as the summation reads its quantity files: the same keys.
    vt::RecordArray sums;
    vt::readRecordLines(text, sums, false);
    require(sums.records.empty() && sums.byKey.empty(), "no records kept");
    require(sums.keys.size() == array.keys.size(), "the same keys without their records");
    for (std::size_t i = 0; i < sums.keys.size(); ++i) {
        const vt::RecordKey& a = array.keys[i];
        const vt::RecordKey& b = sums.keys[i];
        require(a.key == b.key && a.form == b.form && a.count == b.count, "the same key");
        require(a.sum == b.sum || (std::isnan(a.sum) && std::isnan(b.sum)), "the same sum");
    }

    vt::sortRecords(array);
    vt::sortRecords(sums);
    for (std::size_t i = 0; i + 1 < array.keys.size(); ++i)
        require(plainCompare(array.keys[i], array.keys[i + 1]) < 0, "sorted");
    for (std::size_t i = 0; i < sums.keys.size(); ++i)
        require(sums.keys[i].key == array.keys[i].key, "sorted alike");
    return 0;
}
