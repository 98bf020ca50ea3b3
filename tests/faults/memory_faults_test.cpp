// Memory that runs out during a summation: the result is 2 with its
// message, the report file is left empty, and nothing stays allocated.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "sumsort/host_summation.h"
#include "sumsort/summation.h"
#include "tests/faults/alloc_counter.h"
#include "tests/faults/summation_fixture.h"

namespace {

namespace memory = vt::test::memory;
using vt::sim::Fault;

const char kReport[] =
    "(\"7\" \"m\" \"2.00\" \"0.00\" \"2.00\")\r\n"
    "(\"12\" \"ks\" \"1.50\" \"0.25\" \"1.75\")\r\n";

class MemoryFaultsTest : public vt::test::SummationFixture {
  protected:
    void startCase() override {
        SummationFixture::startCase();
        write("F1.e01", "12 1.5\r\n7 2\r\n");
        write("F2.e01", "12 0.25\r\n");
        write("vyrobky.f01", "(\"7\" \"m\")\r\n(\"12\" \"ks\")\r\n");
        report_ = fileName(L"01.tmp");
        prefix_ = folderName() + L"\\";
    }
    // The summation itself, with arguments made beforehand: it allocates
    // nothing of the test's.
    int summation() { return vt::runHostSummation(stems_, report_, 1, prefix_, L"01"); }

  private:
    const std::vector<std::wstring> stems_ = {L"F1", L"F2"};
    std::wstring report_, prefix_;
};

// Each allocation of the summation fails in turn, once. The summation
// either gets over it (the report is then complete) or answers 2 with an
// empty report; it never answers as if a file had failed, and every byte it
// took is given back.
TEST_F(MemoryFaultsTest, EachAllocationFailsInTurn) {
    ASSERT_EQ(summation(), vt::kSummationDone);  // whatever is set up once is set up
    const std::uint64_t start = memory::allocations();
    ASSERT_EQ(summation(), vt::kSummationDone);
    const std::uint64_t count = memory::allocations() - start;
    ASSERT_EQ(read("01.tmp"), kReport);
    ASSERT_GT(count, 10u);

    int outOfMemory = 0;
    for (std::uint64_t n = 1; n <= count; ++n) {
        SCOPED_TRACE(n);
        write("01.tmp", "an earlier report\r\n");
        const std::size_t before = memory::liveBytes();
        int result;
        int fired;
        {
            const memory::FailingAllocations failing(Fault::once(static_cast<int>(n)));
            result = summation();
            fired = failing.fired();
        }
        EXPECT_EQ(fired, 1);
        EXPECT_EQ(memory::liveBytes(), before) << "nothing stays allocated";
        if (result == vt::kSummationDone) {
            EXPECT_EQ(read("01.tmp"), kReport);
        } else {
            EXPECT_EQ(result, vt::kSummationOutOfMemory);
            // Empty, or as it was when memory ran out before it could be
            // emptied: never a partial report.
            const std::string report = read("01.tmp");
            EXPECT_TRUE(report.empty() || report == "an earlier report\r\n") << report;
            ++outOfMemory;
        }
    }
    EXPECT_GT(outOfMemory, 0);
}

// A catalogue line of a megabyte of double quotes and no space names a key
// at every quote; only those as long as a key of the report are indexed,
// so the catalogue needs no block of memory much larger than its text.
TEST_F(MemoryFaultsTest, ACatalogueLineOfManyQuotes) {
    write("vyrobky.f01",
          "(\"7\" \"m\")\r\n(\"12\" \"ks\")\r\n(\"" + std::string(1 << 20, '"') + "\r\n");
    const memory::FailingAllocations failing(Fault::persistent(), std::size_t{4} << 20);
    EXPECT_EQ(summation(), vt::kSummationDone);
    EXPECT_EQ(read("01.tmp"), kReport);
    EXPECT_EQ(failing.fired(), 0) << "no block of more than 4 MiB";
}

// The sums one by one take room ahead for the files left as if each held
// as many keys as the last; when later files hold few, that room is far more
// than they need, and where memory refuses it the sums still fit as they
// grow. Here two files of 50,000 keys and 14 of one key: room for 16 files
// of 50,000 asked ahead is 9.6 MB, refused above 3 MB; the sums need 1.2 MB.
TEST_F(MemoryFaultsTest, RoomAskedAheadForTheSumsIsOnlyAHint) {
    std::string many;
    for (int k = 0; k < 50000; ++k) many += "K" + std::to_string(k) + " 1\r\n";
    std::vector<std::wstring> stems = {L"M1", L"M2"};
    write("M1.e01", many);
    write("M2.e01", many);
    for (int f = 3; f <= 16; ++f) {
        stems.push_back(L"M" + std::to_wstring(f));
        write("M" + std::to_string(f) + ".e01", "K7 2\r\n");
    }
    int result;
    int fired;
    {
        const memory::FailingAllocations failing(Fault::persistent(), std::size_t{3} << 20);
        result = vt::runHostSummation(stems, fileName(L"01.tmp"), 1, folderName() + L"\\", L"01");
        fired = failing.fired();
    }
    EXPECT_GE(fired, 1) << "the room ahead was asked for and refused";
    ASSERT_EQ(result, vt::kSummationDone);
    const std::string report = read("01.tmp");
    EXPECT_EQ(static_cast<std::size_t>(std::count(report.begin(), report.end(), '\n')), 50000u);
    const std::string k7 = "(\"K7\" \"1.00\" \"1.00\"";
    std::string expected = k7;
    for (int f = 3; f <= 16; ++f) expected += " \"2.00\"";
    expected += " \"30.00\")\r\n";
    EXPECT_NE(report.find(expected), std::string::npos);
}

// Through the host: a quantity file is read a piece of whole lines at a
// time, so that one of 4 MB needs no block of a megabyte; a line of 2 MB does,
// and where memory refuses it the call gives the memory message, no alert
// and an empty report; once the memory is back the same call succeeds.
TEST_F(MemoryFaultsTest, TooLittleMemoryForALineOfAQuantityFile) {
    std::string large;
    for (int i = 0; large.size() < (std::size_t{4} << 20); ++i)
        large += std::to_string(i % 5000) + " 0.25\r\n";
    write("F2.e01", large);
    {
        const memory::FailingAllocations failing(Fault::persistent(), std::size_t{1} << 20);
        summarise({L"F1", L"F2"}, 1);
        EXPECT_EQ(host().commandLine(), L"") << "a large file of short lines";
    }
    EXPECT_EQ(read("01.tmp").substr(0, 2), "(\"");

    write("F2.e01", "1 1\r\n" + std::string(std::size_t{2} << 20, '7') + " 1\r\n");
    restartHost();
    {
        const memory::FailingAllocations failing(Fault::persistent(), std::size_t{1} << 20);
        summarise({L"F1", L"F2"}, 1);
        EXPECT_GE(failing.fired(), 1);
    }
    EXPECT_EQ(host().commandLine(), vt::test::kMemoryMessage);
    EXPECT_TRUE(host().alerts().empty());
    EXPECT_EQ(read("01.tmp"), "");

    restartHost();
    summarise({L"F1", L"F2"}, 1);
    EXPECT_EQ(host().commandLine(), L"");
    EXPECT_EQ(read("01.tmp").substr(0, 2), "(\"");
}

}  // namespace
