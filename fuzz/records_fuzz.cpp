// Quantity files of any bytes: the summation's scan of the records, its
// sums per key and its key order.
//
// The lines are split here as well, plainly (tests/support/record_lines.h),
// and the summation is checked against them:
// - the scan gives the records of the plain split, keys and quantities bit
//   for bit, reading nothing of the bytes after the text;
// - the sums have one key per distinct key text, in first appearance, none
//   with a space or a line feed, each with its quantities summed in file
//   order and taken through their two-decimal text;
// - the key order is a permutation of the keys, strictly ascending by sort
//   form and then key text, as unsigned characters.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sumsort/key_sums.h"
#include "sumsort/number_format.h"
#include "sumsort/record_scan.h"
#include "sumsort/records.h"
#include "tests/support/record_lines.h"

namespace {

void require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// Sort forms first, then key texts, as unsigned characters.
int plainCompare(std::string_view a, std::string_view b) {
    const int c = vt::keySortForm(a).compare(vt::keySortForm(b));
    return c != 0 ? c : a.compare(b);
}

bool same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    text = text.substr(0, text.find('\x1A'));
    // The text in a block of its size and 8 bytes more, so that a read past
    // those is caught.
    const std::unique_ptr<char[]> block(new char[text.size() + 8]);
    std::copy(text.begin(), text.end(), block.get());
    std::fill(block.get() + text.size(), block.get() + text.size() + 8, '\n');
    const std::string_view padded(block.get(), text.size());

    struct Record {
        std::string_view key;
        std::uint64_t quantity;
    };
    std::vector<Record> plain;
    vt::test::forEachRecordLine(text, [&](std::string_view key, double quantity) {
        plain.push_back({key, std::bit_cast<std::uint64_t>(quantity)});
    });
    std::size_t scanned = 0;
    vt::forEachPaddedRecord(padded, [&](std::string_view key, double quantity) {
        require(scanned < plain.size(), "no more records than lines");
        require(key == plain[scanned].key, "the key of the line");
        require(std::bit_cast<std::uint64_t>(quantity) == plain[scanned].quantity,
                "the quantity of the line, bit for bit");
        ++scanned;
    });
    require(scanned == plain.size(), "one record per non-empty line");

    // The model: each key's sum in file order, keys in first appearance.
    std::map<std::string_view, double> sums;
    std::vector<std::string_view> firstAppearance;
    for (const Record& r : plain) {
        if (sums.emplace(r.key, 0.0).second) firstAppearance.push_back(r.key);
        sums[r.key] += std::bit_cast<double>(r.quantity);
    }

    // In two pieces of whole lines, as the reader gives them: split after
    // the first line feed from the middle on.
    vt::KeySums keySums(false, 1);
    const std::size_t lineFeed = padded.find('\n', padded.size() / 2);
    const std::size_t cut = lineFeed == std::string_view::npos ? padded.size() : lineFeed + 1;
    keySums.addLines(padded.substr(0, cut), padded.size());
    if (cut < padded.size()) keySums.addLines(padded.substr(cut), padded.size());
    keySums.endFile(0);
    require(keySums.keyCount() == firstAppearance.size(), "one key per distinct key text");
    for (std::uint32_t k = 0; k < keySums.keyCount(); ++k) {
        const std::string_view key = keySums.key(k);
        require(key == firstAppearance[k], "keys in first appearance");
        require(key.find_first_of(" \n") == std::string_view::npos, "no space or line feed");
        require(same(keySums.total(k), vt::parseSum(vt::formatTwoDecimals(sums[key]))),
                "the sum in file order, through its text");
    }

    const std::vector<std::uint32_t> order = keySums.keyOrder();
    require(order.size() == keySums.keyCount(), "every key in the order");
    std::vector<bool> placed(order.size(), false);
    for (std::size_t i = 0; i < order.size(); ++i) {
        require(order[i] < order.size() && !placed[order[i]], "each key once");
        placed[order[i]] = true;
        if (i > 0)
            require(plainCompare(keySums.key(order[i - 1]), keySums.key(order[i])) < 0,
                    "forms, then key texts, ascending");
    }
    return 0;
}
