// Per-file sums taken through their two-decimal text: the summation reads
// most of them back from their hundredths without the text, and formats
// values that are the double nearest to some hundredths without the 17
// digits. Both must give what the text would, at every magnitude.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "sumsort/number_format.h"
#include "sumsort/records.h"
#include "sumsort/summation.h"
#include "tests/support/temp_dir.h"

namespace {

std::string shortest(double value) {
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

double readBack(double value) { return vt::parseSum(vt::formatTwoDecimals(value)); }

TEST(ReadBack, HundredthsFormatAsTheirDigits) {
    std::mt19937_64 random(7);
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t h = random() % (std::uint64_t{1} << (i % 47 + 1));
        const double value = static_cast<double>(h) / 100.0;
        const std::string digits =
            std::to_string(h / 100) + "." + std::to_string(h / 10 % 10) + std::to_string(h % 10);
        ASSERT_EQ(vt::formatTwoDecimals(value), digits) << h;
        ASSERT_EQ(vt::formatTwoDecimals(-value), "-" + digits) << h;
    }
}

TEST(ReadBack, TheReportHoldsWhatTheTextWouldGive) {
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> unit(1.0, 10.0);
    std::vector<double> first, second;
    for (int i = 0; i < 400; ++i) {
        const double scale = std::pow(10.0, static_cast<double>(i % 18) - 4);
        double a = unit(random) * scale;
        double b = -unit(random) * scale * 0.7;
        if (i % 5 == 0) a = std::nextafter(std::round(a * 100) / 100, 1e300);  // just above h / 100
        if (i % 7 == 0) b = std::round(b * 1000) / 1000;                       // a rounding tie
        first.push_back(a);
        second.push_back(b);
    }
    first.push_back(0.0049);
    second.push_back(-0.0049);  // both read back as zeros of their sign
    std::string f1, f2, expected;
    for (std::size_t k = 0; k < first.size(); ++k) {
        f1 += "k" + std::to_string(k) + " " + shortest(first[k]) + "\r\n";
        f2 += "k" + std::to_string(k) + " " + shortest(second[k]) + "\r\n";
    }
    vt::test::TempDir dir;
    dir.write("F1.e01", f1);
    dir.write("F2.e01", f2);
    dir.write("vyrobky.f01", "");
    ASSERT_EQ(vt::runSummation({L"F1", L"F2"}, dir.file(L"01.tmp"), 1, dir.name() + L"\\", L"01",
                               nullptr),
              vt::kSummationDone);
    const std::string report = dir.read("01.tmp");
    // Each file's sum of a key starts from 0.0 (so -0 sums to 0).
    for (std::size_t k = 0; k < first.size(); ++k) {
        first[k] += 0.0;
        second[k] += 0.0;
        const std::string line =
            "(\"k" + std::to_string(k) + "\" \"" + vt::formatTwoDecimals(first[k]) + "\" \"" +
            vt::formatTwoDecimals(second[k]) + "\" \"" +
            vt::formatTwoDecimals(readBack(first[k]) + readBack(second[k])) + "\")\r\n";
        EXPECT_NE(report.find(line), std::string::npos) << line;
    }
}

}  // namespace
