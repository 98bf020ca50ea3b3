// Inputs that the fuzz targets (fuzz/) found to break an invariant, each
// kept here as a test of the library, smallest input first.
#include <gtest/gtest.h>

#include <string>

#include "sumsort/key_sums.h"

namespace {

// fuzz_records: a key named again after another key keeps its sum whole
// (fuzz/corpus/records/keys-only-counts).
TEST(FuzzRegressions, AKeyNamedAgainKeepsItsSum) {
    const std::string text = "12 1.5\n7 2\n12 0.25\n";
    const std::string padded = text + std::string(8, '\0');
    vt::KeySums sums(false, 1);
    sums.addLines(std::string_view(padded).substr(0, text.size()), text.size());
    sums.endFile(0);
    ASSERT_EQ(sums.keyCount(), 2u);
    EXPECT_EQ(sums.key(0), "12");
    EXPECT_EQ(sums.total(0), 1.75);
    EXPECT_EQ(sums.key(1), "7");
    EXPECT_EQ(sums.total(1), 2.0);
}

}  // namespace
