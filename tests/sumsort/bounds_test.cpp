// Sizes past what a std::size_t counts: the summation fails as when memory
// runs out, and writes nothing outside its arrays.
#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <stdexcept>
#include <string>

#include "sumsort/key_sums.h"

namespace {

TEST(Bounds, KeysTimesFilesPastWhatASizeCounts) {
    // As many files as make three keys' values one more than a size counts:
    // the 32-bit build's case of 429,497 keys and 10,000 files, on any build.
    const std::size_t files = std::numeric_limits<std::size_t>::max() / 3 + 1;
    const std::string text = "1 1\r\n2 1\r\n3 1\r\n";
    const std::string padded = text + std::string(8, '\0');
    const std::string_view file = std::string_view(padded).substr(0, text.size());

    vt::KeySums perFile(true, files);
    perFile.addLines(file, file.size());
    EXPECT_THROW(perFile.endFile(0), std::length_error);

    vt::KeySums totals(false, files);
    totals.addLines(file, file.size());
    totals.endFile(0);
    ASSERT_EQ(totals.keyCount(), 3u) << "totals only: no value per file";
    EXPECT_EQ(totals.total(2), 1.0);
}

}  // namespace
