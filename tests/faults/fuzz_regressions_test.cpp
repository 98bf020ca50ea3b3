// Inputs that the fuzz targets (fuzz/) found to break an invariant, each
// kept here as a test of the library, smallest input first.
#include <gtest/gtest.h>

#include <string>

#include "sumsort/records.h"

namespace {

// fuzz_records: reading keys only, as the summation reads its quantity
// files, lost each key's count of records (fuzz/corpus/records/
// keys-only-counts).
TEST(FuzzRegressions, KeysOnlyKeepTheirCounts) {
    const std::string text = "12 1.5\n7 2\n12 0.25\n";
    vt::RecordArray all, keysOnly;
    vt::readRecordLines(text, all);
    vt::readRecordLines(text, keysOnly, false);
    ASSERT_EQ(keysOnly.keys.size(), 2u);
    EXPECT_TRUE(keysOnly.records.empty());
    for (std::size_t i = 0; i < keysOnly.keys.size(); ++i) {
        EXPECT_EQ(keysOnly.keys[i].key, all.keys[i].key);
        EXPECT_EQ(keysOnly.keys[i].count, all.keys[i].count) << keysOnly.keys[i].key;
        EXPECT_EQ(keysOnly.keys[i].sum, all.keys[i].sum);
    }
    EXPECT_EQ(keysOnly.keys[0].count, 2u) << "key 12";
}

}  // namespace
