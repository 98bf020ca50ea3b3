// Files that fail mo_sumsort: the report that cannot be written at each of
// its steps or fills the disk, and quantity files or catalogues that are
// folders, unreadable, failing half-way, gone, or of a size that is not
// theirs.
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/faults/summation_fixture.h"
#include "tests/support/fault_fs.h"

namespace {

using vt::sim::Fault;
using vt::test::FaultFileSystem;
using vt::test::FileFault;
using vt::test::kFileMessage;

const std::vector<std::wstring> kStems = {L"F1", L"F2", L"F3"};
const char kReport[] =
    "(\"7\" \"m\" \"2.00\" \"0.00\" \"0.00\" \"2.00\")\r\n"
    "(\"8\" \"kg\" \"0.00\" \"0.00\" \"1.00\" \"1.00\")\r\n"
    "(\"12\" \"ks\" \"1.50\" \"0.25\" \"0.00\" \"1.75\")\r\n";

class FileFaultsTest : public vt::test::SummationFixture {
  protected:
    void startCase() override {
        SummationFixture::startCase();
        write("F1.e01", "12 1.5\r\n7 2\r\n");
        write("F2.e01", "12 0.25\r\n");
        write("F3.e01", "8 1\r\n");
        write("vyrobky.f01", "(\"7\" \"m\")\r\n(\"12\" \"ks\")\r\n(\"8\" \"kg\")\r\n");
        write("01.tmp", "an earlier report\r\n");
    }
};

TEST_F(FileFaultsTest, WithoutFaultsTheReportIsComplete) {
    FaultFileSystem fs;
    summarise(kStems, 1);
    EXPECT_EQ(host().commandLine(), L"");
    EXPECT_EQ(read("01.tmp"), kReport);
    EXPECT_EQ(fs.writeOpenings[L"01.tmp"], 0) << "never emptied in place";
    EXPECT_EQ(fs.createdNew.size(), 2u) << "the empty file, then the report";
    EXPECT_EQ(fs.replaces, 2);
}

// The report file is emptied by an empty file created beside it and put in
// its place (replace 1), or, where that fails, in place (opening 1); the
// report is then written to a file created new beside it and put in its
// place (replace 2). Whatever fails, the result is the file message and no
// report line is left in the file.
TEST_F(FileFaultsTest, TheReportCannotBeWrittenAtEachStep) {
    const struct Case {
        const char* what;
        int opening;
        FileFault fault;
        int replaceFails;    // the replace that fails, if any
        bool stemsRead;      // the quantity files were all read
        const char* report;  // what the file holds afterwards
    } cases[] = {
        {"cannot be emptied", 1, {.refuse = true}, 1, false, "an earlier report\r\n"},
        {"cannot be created beside", 0, {.refuse = true}, 0, true, ""},
        {"write fails half-way", 0, {.failAfter = 40}, 0, true, ""},
        {"write fails on close", 0, {.closeFails = true}, 0, true, ""},
        {"cannot be put in place", 0, {}, 2, true, ""},
    };
    for (const Case& c : cases) {
        const auto row = nextCase(c.what);
        FaultFileSystem fs;
        const Fault* fault = nullptr;
        const Fault* replace = nullptr;
        if (c.replaceFails != 0) replace = &fs.replacing(Fault::once(c.replaceFails));
        if (c.opening != 0)
            fault = &fs.writing(L"01.tmp", c.fault, Fault::once(c.opening));
        else if (c.replaceFails == 0)
            fault = &fs.creatingNew(c.fault);  // a refusal holds for every name tried
        summarise(kStems, 1);
        if (fault != nullptr) {
            EXPECT_GE(fault->fired(), 1);
        }
        if (replace != nullptr) {
            EXPECT_EQ(replace->fired(), 1);
        }
        EXPECT_EQ(host().commandLine(), kFileMessage);
        EXPECT_TRUE(host().alerts().empty());
        if (c.stemsRead) {
            ASSERT_GE(fs.opened.size(), 3u);
            EXPECT_EQ(std::vector<std::wstring>(fs.opened.begin(), fs.opened.begin() + 3),
                      (std::vector<std::wstring>{L"F1.e01", L"F2.e01", L"F3.e01"}));
        } else {
            EXPECT_TRUE(fs.opened.empty()) << "nothing else is done";
        }
        EXPECT_EQ(read("01.tmp"), c.report);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder()), {}), 5)
            << "no unfinished report is left";
    }
}

// Where the empty file cannot take the report's place, the report is
// emptied in place and the run goes on.
TEST_F(FileFaultsTest, AReportThatCannotBeReplacedEmptyIsEmptiedInPlace) {
    FaultFileSystem fs;
    const Fault& replace = fs.replacing(Fault::once(1));
    summarise(kStems, 1);
    EXPECT_EQ(replace.fired(), 1);
    EXPECT_EQ(fs.writeOpenings[L"01.tmp"], 1);
    EXPECT_EQ(host().commandLine(), L"");
    EXPECT_EQ(read("01.tmp"), kReport);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder()), {}), 5);
}

// A report that is a link to a device: the link is replaced by the report,
// and the device is never written.
TEST_F(FileFaultsTest, TheDiskIsFull) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    std::filesystem::remove(folder() / "01.tmp");
    std::filesystem::create_symlink("/dev/full", folder() / "01.tmp");
    summarise(kStems, 1);
    EXPECT_EQ(host().commandLine(), L"");
    EXPECT_FALSE(std::filesystem::is_symlink(folder() / "01.tmp"));
    EXPECT_EQ(read("01.tmp"), kReport);
}

// A quantity file (the second of three) or the catalogue that cannot be
// read: an alert with the quantity file's name (none for the catalogue),
// the other files still read, the file message and an empty report. A file
// that goes after it was opened, or whose size is not what it holds, is
// read whole.
TEST_F(FileFaultsTest, InputFilesThatCannotBeRead) {
    // A folder in the file's place, or a fault on its openings.
    // A file whose text a 0x1A ends is read past it all the same.
    const struct {
        const char* what;
        std::optional<FileFault> fault;
        bool endOfTextFirst = false;
    } faults[] = {
        {"a folder", std::nullopt},
        {"refused", FileFault{.refuse = true}},
        {"fails half-way", FileFault{.failAfter = 4}},
        {"fails past a 0x1A", FileFault{.failAfter = 100}, true},
        {"vanishes on opening", FileFault{.vanishBefore = true}},
    };
    for (const char* leaf : {"F2.e01", "vyrobky.f01"}) {
        for (const auto& f : faults) {
            const auto row = nextCase(std::string(leaf) + " " + f.what);
            const std::wstring wide(leaf, leaf + std::char_traits<char>::length(leaf));
            FaultFileSystem fs;
            const Fault* fault = nullptr;
            if (f.endOfTextFirst) write(leaf, "(\"12\" 1)\r\n\x1A" + std::string(4096, 'z'));
            if (f.fault) {
                fault = &fs.reading(wide, *f.fault);
            } else {
                std::filesystem::remove(folder() / leaf);
                std::filesystem::create_directory(folder() / leaf);
            }
            summarise(kStems, 1);
            if (fault != nullptr) {
                EXPECT_GE(fault->fired(), 1);
            }
            EXPECT_EQ(host().commandLine(), kFileMessage);
            const bool quantityFile = wide == L"F2.e01";
            EXPECT_EQ(host().alerts(),
                      std::vector<std::wstring>(quantityFile ? 1 : 0, fileName(L"F2.e01")));
            const std::vector<std::wstring> stems = {L"F1.e01", L"F2.e01", L"F3.e01"};
            ASSERT_GE(fs.opened.size(), 3u);
            EXPECT_EQ(std::vector<std::wstring>(fs.opened.begin(), fs.opened.begin() + 3), stems);
            EXPECT_EQ(read("01.tmp"), "");
        }
    }
}

TEST_F(FileFaultsTest, FilesThatGoAfterOpeningOrMisstateTheirSize) {
    const std::optional<std::uint64_t> sizes[] = {std::nullopt, 0, 3, std::uint64_t{1} << 40,
                                                  std::uint64_t{1} << 62};
    for (const char* leaf : {"F2.e01", "vyrobky.f01"}) {
        const std::wstring wide(leaf, leaf + std::char_traits<char>::length(leaf));
        for (std::size_t i = 0; i <= std::size(sizes); ++i) {
            const bool vanishes = i == std::size(sizes);
            const auto row =
                nextCase(std::string(leaf) + (vanishes   ? " goes after opening"
                                              : sizes[i] ? " of size " + std::to_string(*sizes[i])
                                                         : " of no size"));
            FaultFileSystem fs;
            const auto& fault = fs.reading(
                wide, vanishes ? FileFault{.vanishAfter = true} : FileFault{.size = sizes[i]});
            summarise(kStems, 1);
            EXPECT_GE(fault.fired(), 1);
            EXPECT_EQ(host().commandLine(), L"");
            EXPECT_EQ(read("01.tmp"), kReport);
        }
    }
}

}  // namespace
