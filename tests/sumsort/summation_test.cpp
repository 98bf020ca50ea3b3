// The summation over real files: the report, the per-file columns and
// totals, the catalogue texts, and every failure state.
#include "sumsort/summation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/utf8.h"
#include "simhost/simhost.h"
#include "sumsort/host_summation.h"
#include "sumsort/records.h"
#include "tests/support/fault_fs.h"
#include "tests/support/host_test.h"
#include "tests/support/temp_dir.h"

namespace {

using vt::sim::Fault;
using vt::sim::Host;
using vt::test::FaultFileSystem;
using vt::test::TempDir;

// GoogleTest builds a new fixture for each test, so each has its own folder; within one test, what
// earlier runs wrote stays until the test removes it.
class SummationTest : public vt::test::HostTest {
  protected:
    // Writes the files (by leaf name), runs the summation with PR 01.
    int run(const std::map<std::string, std::string>& files, const std::vector<std::wstring>& stems,
            int typ) {
        for (const auto& [leaf, bytes] : files) dir.write(leaf, bytes);
        // A typ of 0 gives one sum per key over all stems; the other values used here, 1 and 5,
        // give a column per stem and then the total.
        return vt::runHostSummation(stems, dir.file(L"01.tmp"), typ, dir.name() + L"\\", L"01");
    }
    std::string report() const { return dir.read("01.tmp"); }
    static std::vector<std::wstring> alerts() { return Host::instance().alerts(); }

    TempDir dir;
};

std::string repeated(const std::string& line, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += line;
    return text;
}

// The text after \x9E starts a new literal because a hex escape takes every hex digit that
// follows: \x9Eba would be one number too large for a char.
const std::string kCatalogue =
    "(\"7\" \"m2\" \"Dla\x9E"
    "ba\")\r\n"
    "(\"12\" \"ks\")\r\n"
    "(\"20\" \"100 % vlny %s\")\r\n";

TEST_F(SummationTest, ReportsOfTheApplication) {
    // Reports are compared byte for byte, so the order of lines, quoting and line ends count as
    // much as the sums. In the first row 12 1.5 and 12 0.25 give 1.75, and 7 stands first although
    // its text sorts after 12.
    const struct {
        // In the row about empty lines, k has five records: the one without a space, 0x10, inf and
        // nan each count as 0, and 1e1 is 10, hence 10.00.
        const char* what;
        // The quantities in the row of equal sort forms are distinct powers of two, so a sum tells
        // which lines went into it: 5 has 1 + 4 = 5.00 in F1 and 64.00 in F2, with nothing from
        // !!5. Keys of equal form then go by their bytes, !!5 before 5 and 05 before zz5.
        std::map<std::string, std::string> files;
        std::vector<std::wstring> stems;
        // With columns, the total adds the rounded sums: 0.125 in F1 and 0.1 + 0.025 in F2 each
        // become 0.13, and the total is 0.26, not the 0.25 of the raw quantities. An infinite
        // column carries over, so 1.00 and -inf total -inf.
        int typ;
        // In the last row key 5 takes a5 from the second catalogue line and 6 finds nothing, so 7
        // starts over and takes x7 from the first line, not y7 from the fourth; 8 goes on from
        // there to a8.
        std::string report;
    } cases[] = {
        {"one file of three records: 7 before 12, the sums per key",
         {{"F1.e01", "12 1.5\r\n7 2\r\n12 0.25\r\n"}, {"vyrobky.f01", kCatalogue}},
         {L"F1"},
         0,
         "(\"7\" \"m2\" \"Dla\x9E"
         "ba\" \"2.00\")\r\n(\"12\" \"ks\" \"1.75\")\r\n"},
        {"two stems with one key: a column per stem in list order, the total",
         {{"F1.e01", "12 1.5\r\n"}, {"F2.e01", "12 0.25\r\n"}, {"vyrobky.f01", kCatalogue}},
         {L"F1", L"F2"},
         1,
         "(\"12\" \"ks\" \"1.50\" \"0.25\" \"1.75\")\r\n"},
        {"a key only in the second of three files; a key without catalogue line",
         {{"F1.e01", "12 1\r\n"},
          {"F2.e01", "9 3\r\n12 1\r\n"},
          {"F3.e01", "12 1\r\n"},
          {"vyrobky.f01", kCatalogue}},
         {L"F1", L"F2", L"F3"},
         5,
         "(\"9\" \"0.00\" \"3.00\" \"0.00\" \"3.00\")\r\n"
         "(\"12\" \"ks\" \"1.00\" \"1.00\" \"1.00\" \"3.00\")\r\n"},
        {"columns over files without a record: an empty report",
         {{"F1.e01", "\r\n"},
          {"F2.e01", ""},
          {"F3.e01",
           "\x1A"
           "12 1\r\n"},
          {"vyrobky.f01", kCatalogue}},
         {L"F1", L"F2", L"F3"},
         1,
         ""},
        {"-0.00 and sums of 1e12 or more keep their columns when the files' sums go one by one",
         {{"F1.e01", "k -0.001\r\nb 1234567890123.45\r\n"},
          {"F2.e01", "x 1\r\n"},
          {"F3.e01", "y 1\r\n"},
          {"vyrobky.f01", ""}},
         {L"F1", L"F2", L"F3"},
         1,
         "(\"b\" \"1234567890123.45\" \"0.00\" \"0.00\" \"1234567890123.45\")\r\n"
         "(\"k\" \"-0.00\" \"0.00\" \"0.00\" \"0.00\")\r\n"
         "(\"x\" \"0.00\" \"1.00\" \"0.00\" \"1.00\")\r\n"
         "(\"y\" \"0.00\" \"0.00\" \"1.00\" \"1.00\")\r\n"},
        {"no quantity or sum reads as a key not yet seen in its file",
         {{"F1.e01", "z 3.763999382809025e-270\r\nz -3.763999382809025e-270\r\n" +
                         repeated("k 3.763999382809025e-270\r\n", 300)},
          {"vyrobky.f01", ""}},
         {L"F1"},
         1,
         "(\"k\" \"0.00\" \"0.00\")\r\n(\"z\" \"0.00\" \"0.00\")\r\n"},
        {"percent signs pass unchanged; a zero-byte file adds nothing",
         {{"F1.e01", "20 1\r\n"}, {"F2.e01", ""}, {"vyrobky.f01", kCatalogue}},
         {L"F1", L"F2"},
         1,
         "(\"20\" \"100 % vlny %s\" \"1.00\" \"0.00\" \"1.00\")\r\n"},
        {"line feeds alone, 0x1A ends the text, long keys and lines",
         {{"F1.e01",
           "ABCDEFGHIJKLMNOPQRSTUVWXYZ-0123456789 12345678.125\n"
           "ABCDEFGHIJKLMNOPQRSTUVWXYZ-0123456789 1\n7 1\n7 2\x1A"
           "7 100\r\n"},
          {"vyrobky.f01",
           "(\"ABCDEFGHIJKLMNOPQRSTUVWXYZ-0123456789\" \"" + std::string(4000, 'x') + "\")\n"}},
         {L"F1"},
         0,
         "(\"7\" \"3.00\")\r\n(\"ABCDEFGHIJKLMNOPQRSTUVWXYZ-0123456789\" \"" +
             std::string(4000, 'x') + "\" \"12345679.13\")\r\n"},
        {"empty lines are no records; a leading space is the empty key; no space: quantity 0",
         {{"F1.e01", "\r\n 2.5\r\n\r\nk\r\n 1\r\nk 0x10\r\nk 1e1\r\nk inf\r\nk nan\r\n"},
          {"vyrobky.f01", ""}},
         {L"F1"},
         0,
         "(\"\" \"3.50\")\r\n(\"k\" \"10.00\")\r\n"},
        {"equal sort forms never split a key: 5 and !!5, 05 and zz5",
         {{"F1.e01", "5 1\r\n!!5 2\r\n5 4\r\nzz5 8\r\n05 16\r\n"},
          {"F2.e01", "!!5 32\r\n5 64\r\n05 128\r\n"},
          {"vyrobky.f01", ""}},
         {L"F1", L"F2"},
         1,
         "(\"!!5\" \"2.00\" \"32.00\" \"34.00\")\r\n(\"5\" \"5.00\" \"64.00\" \"69.00\")\r\n"
         "(\"05\" \"16.00\" \"128.00\" \"144.00\")\r\n(\"zz5\" \"8.00\" \"0.00\" \"8.00\")\r\n"},
        {"per-file sums are taken as their two-decimal text holds them",
         {{"F1.e01", "k 0.125\r\n"}, {"F2.e01", "k 0.1\r\nk 0.025\r\n"}, {"vyrobky.f01", ""}},
         {L"F1", L"F2"},
         1,
         "(\"k\" \"0.13\" \"0.13\" \"0.26\")\r\n"},
        {"a per-file sum beyond the range of double stays infinite in its column and total",
         {{"F1.e01", "k 1e308\r\nk 1e308\r\nm 1\r\n"},
          {"F2.e01", "k 1\r\nm -1e308\r\nm -1e308\r\n"},
          {"vyrobky.f01", ""}},
         {L"F1", L"F2"},
         1,
         "(\"k\" \"inf\" \"1.00\" \"inf\")\r\n(\"m\" \"1.00\" \"-inf\" \"-inf\")\r\n"},
        {"a catalogue line without \")\" gives its text to the line's end",
         {{"F1.e01", "12 1\r\n"}, {"vyrobky.f01", "(\"12\" \"ks\"\r\n"}},
         {L"F1"},
         0,
         "(\"12\" \"ks\" \"1.00\")\r\n"},
        {"quotes and backslashes in a key stay readable; the catalogue matches the key itself",
         {{"F1.e01", "a\"b\\c 1\r\n"}, {"vyrobky.f01", "(\"a\"b\\c\" \"q\")\r\n"}},
         {L"F1"},
         0,
         "(\"a\\\"b\\\\c\" \"q\" \"1.00\")\r\n"},
        {"searches resume after the last match; a miss starts the next one at the start",
         {{"F1.e01", "5 1\r\n6 1\r\n7 1\r\n8 1\r\n"},
          {"vyrobky.f01",
           "(\"7\" \"x7\")\r\n(\"5\" \"a5\")\r\n(\"8\" \"a8\")\r\n"
           "(\"7\" \"y7\")\r\n(\"5\" \"b5\")\r\n(\"8\" \"b8\")\r\n"}},
         {L"F1"},
         0,
         "(\"5\" \"a5\" \"1.00\")\r\n(\"6\" \"1.00\")\r\n(\"7\" \"x7\" \"1.00\")\r\n"
         "(\"8\" \"a8\" \"1.00\")\r\n"},
    };
    for (const auto& c : cases) {
        const auto row = nextCase(c.what);
        EXPECT_EQ(run(c.files, c.stems, c.typ), vt::kSummationDone);
        EXPECT_EQ(report(), c.report);
        EXPECT_TRUE(alerts().empty());
        // run() only adds and overwrites files, so inputs and report are cleared between rows.
        // remove_all takes the folder itself as well, hence its creation before the next row
        // writes.
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directories(dir.path());
    }
}

// Stems 0 to 129 take turns between a file with 12 1 and an empty one, so the line of key 12 has
// 130 columns, 65 of them 1.00, and the total 65.00.
TEST_F(SummationTest, MoreThanAHundredStems) {
    std::map<std::string, std::string> files{{"vyrobky.f01", "(\"12\" \"ks\")\r\n"}};
    std::vector<std::wstring> stems;
    std::string expected = "(\"12\" \"ks\"";
    for (int i = 0; i < 130; ++i) {
        stems.push_back(L"S" + std::to_wstring(i));
        files["S" + std::to_string(i) + ".e01"] = i % 2 == 0 ? "12 1\r\n" : "";
        expected += i % 2 == 0 ? " \"1.00\"" : " \"0.00\"";
    }
    expected += " \"65.00\")\r\n";
    EXPECT_EQ(run(files, stems, 1), vt::kSummationDone);
    EXPECT_EQ(report(), expected);
}

TEST_F(SummationTest, KeysInKeyOrderWhateverTheirFirstEightCharacters) {
    // Many keys share the first seven or eight characters of their sort
    // form, some differ only in bytes above 0x7F, some are short enough to be
    // padded.
    std::mt19937 random(99);
    // The bytes \xE8 and \x9E are negative where char is signed, so comparing plain char values
    // would give another order than std::string does.
    const std::string tails[] = {"", "0", "00", "a", "\xE8", "\x9E", "9", "-"};
    std::vector<std::string> keys;
    std::string text;
    for (int i = 0; i < 400; ++i) {
        const char* const starts[] = {"KCE-1234", "KCE-123", "0", ""};
        std::string key = starts[i % 4];
        for (int part = 0; part < 3; ++part) key += tails[random() % std::size(tails)];
        if (key.empty()) key = "7";
        // Different draws can spell one key: the start 0 with the tails 0 and 0, or with 00 alone,
        // gives 000. The key is listed once while the text keeps a line for each draw, since the
        // report sums them into one line.
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
        text += key + " 1\r\n";
    }
    ASSERT_EQ(run({{"F1.e01", text}, {"vyrobky.f01", ""}}, {L"F1"}, 0), vt::kSummationDone);
    // Equal sort forms fall back to the bytes of the keys, and the keys are distinct, so there is
    // exactly one order to compare the report with.
    std::sort(keys.begin(), keys.end(), [](const std::string& a, const std::string& b) {
        const int c = vt::keySortForm(a).compare(vt::keySortForm(b));
        return c != 0 ? c < 0 : a < b;
    });
    std::vector<std::string> written;
    const std::string bytes = report();
    // A line starts with a parenthesis and a quote, so the key begins two characters in and runs
    // to the next quote; no key here holds a quote or backslash, which the report would escape.
    // After the last line feed, at equals the size and the loop ends.
    for (std::size_t at = 0; at < bytes.size(); at = bytes.find('\n', at) + 1)
        written.push_back(bytes.substr(at + 2, bytes.find('"', at + 2) - at - 2));
    EXPECT_EQ(written, keys);
}

TEST_F(SummationTest, TheCatalogueIsReadOnceForAllKeys) {
    // Files of several pieces each, as they are read.
    std::string quantities;
    std::string catalogue;
    for (int i = 0; i < 40000; ++i) {
        quantities += std::to_string(i) + " 1\r\n";
        // Multiples of 3 get no catalogue line: 13334 of the 40000 keys, 0 among them, which
        // leaves 26666 with a text.
        if (i % 3 != 0) catalogue += "(\"" + std::to_string(i) + "\" \"ks\")\r\n";
    }
    FaultFileSystem fs;
    EXPECT_EQ(run({{"F1.e01", quantities}, {"vyrobky.f01", catalogue}}, {L"F1"}, 0),
              vt::kSummationDone);
    EXPECT_EQ(std::count(fs.opened.begin(), fs.opened.end(), L"vyrobky.f01"), 1);
    EXPECT_EQ(fs.openFiles, 0);
    const std::string text = report();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 40000);
    // Keys and sums hold no letters here, so a k comes once per line that has a text.
    EXPECT_EQ(std::count(text.begin(), text.end(), 'k'), 26666) << "each catalogue text";
    EXPECT_NE(text.find("(\"39998\" \"ks\" \"1.00\")\r\n"), std::string::npos);
    EXPECT_NE(text.find("(\"39999\" \"1.00\")\r\n"), std::string::npos);
}

TEST_F(SummationTest, CatalogueTextsOfKeysOfEveryLength) {
    // The quantity pass and the catalogue find a key by the same hash
    // whatever its length: short, a word, between words, several words.
    std::string quantities;
    std::string catalogue;
    std::vector<std::string> expected;
    for (std::size_t length = 1; length <= 40; ++length) {
        // The number in front keeps the keys distinct, and its digits never outnumber the length,
        // so the padding count cannot go below zero: length 1 gives 1 with no padding, length 12
        // gives 12 and ten x.
        std::string key = std::to_string(length);
        key += std::string(length - key.size(), length % 2 == 0 ? 'x' : '\xE8');
        // Two records per key, so the second must find the entry of the first: 1.5 + 1 = 2.50.
        quantities += key + " 1.5\r\n" + key + " 1\r\n";
        catalogue += "(\"" + key + "\" \"ks\" \"length " + std::to_string(length) + "\")\r\n";
        expected.push_back("(\"" + key + "\" \"ks\" \"length " + std::to_string(length) +
                           "\" \"2.50\")\r\n");
    }
    ASSERT_EQ(run({{"F1.e01", quantities}, {"vyrobky.f01", catalogue}}, {L"F1"}, 0),
              vt::kSummationDone);
    const std::string text = report();
    for (const std::string& line : expected) EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST_F(SummationTest, TheReportFileReceivesOnlyTheFinishedReport) {
    // An empty file takes the report's place, then the report written
    // beside it does.
    FaultFileSystem fs;
    EXPECT_EQ(run({{"F1.e01", "12 1.5\r\n7 2\r\n12 0.25\r\n"},
                   {"F2.e01", "7 1\r\n"},
                   {"vyrobky.f01", ""}},
                  {L"F1", L"F2"}, 0),
              vt::kSummationDone);
    EXPECT_EQ(report(), "(\"7\" \"3.00\")\r\n(\"12\" \"1.75\")\r\n");
    EXPECT_EQ(fs.writeOpenings[L"01.tmp"], 0) << "never emptied in place";
    ASSERT_EQ(fs.createdNew.size(), 2u);
    for (const std::wstring& leaf : fs.createdNew) {
        EXPECT_EQ(leaf.rfind(L"01.tmp.", 0), 0u) << "named after the report";
    }
    EXPECT_EQ(fs.replaces, 2);
    // F1.e01, F2.e01, vyrobky.f01 and 01.tmp make the 4; a file left behind by either replace
    // would raise the count.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 4)
        << "nothing but the inputs and the report";
    EXPECT_TRUE(alerts().empty());
}

TEST_F(SummationTest, UnfinishedFilesThatNoRunHoldsAreRemovedFirst) {
    // What a stopped run leaves beside the report goes; files of another
    // report, and files named otherwise, stay.
    const std::vector<std::string> left = {"01.tmp.4242-1.unfinished", "01.tmp.17-30.unfinished"};
    // Each of these departs in one place from the form 01.tmp, number, hyphen, number, unfinished:
    // another report, a word for the numbers, no second number, an extra ending, no ending.
    const std::vector<std::string> kept = {"02.tmp.4242-1.unfinished", "01.tmp.backup.unfinished",
                                           "01.tmp.4242-.unfinished", "01.tmp.4242-1.unfinished.x",
                                           "01.tmp.4242-1"};
    for (const std::string& leaf : left) dir.write(leaf, "part of a report");
    for (const std::string& leaf : kept) dir.write(leaf, "not ours");
    FaultFileSystem fs;
    EXPECT_EQ(run({{"F1.e01", "12 1.5\r\n"}, {"vyrobky.f01", ""}}, {L"F1"}, 0), vt::kSummationDone);
    EXPECT_EQ(report(), "(\"12\" \"1.50\")\r\n");
    std::vector<std::wstring> removed = fs.removedUnheld;
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed,
              (std::vector<std::wstring>{L"01.tmp.17-30.unfinished", L"01.tmp.4242-1.unfinished"}));
    for (const std::string& leaf : left) EXPECT_FALSE(dir.exists(leaf)) << leaf;
    for (const std::string& leaf : kept) EXPECT_EQ(dir.read(leaf), "not ours") << leaf;
}

TEST_F(SummationTest, AMissingQuantityFileOrCatalogue) {
    const std::map<std::string, std::string> files{
        {"F1.e01", "12 1\r\n"}, {"F3.e01", "12 1\r\n"}, {"vyrobky.f01", kCatalogue}};
    {
        FaultFileSystem fs;
        EXPECT_EQ(run(files, {L"F1", L"F2", L"F3"}, 1), vt::kSummationFileFailed);
        // The alert is the full path of the missing file and nothing else; a missing catalogue,
        // below, raises none.
        EXPECT_EQ(alerts(), std::vector<std::wstring>{dir.file(L"F2.e01")});
        EXPECT_NE(std::find(fs.opened.begin(), fs.opened.end(), L"F3.e01"), fs.opened.end())
            << "the files after the missing one are still read";
        EXPECT_EQ(report(), "");
    }
    const auto row = nextCase("no catalogue");
    std::filesystem::remove(dir.path() / "vyrobky.f01");
    // No files are passed: F1.e01 is still there from the first run, and writing the set again
    // would bring the catalogue back.
    EXPECT_EQ(run({}, {L"F1"}, 0), vt::kSummationFileFailed);
    EXPECT_TRUE(alerts().empty());
    EXPECT_TRUE(dir.exists("01.tmp"));
    EXPECT_EQ(report(), "");
}

TEST_F(SummationTest, FailedWritesLeaveAnEmptyReport) {
    const std::map<std::string, std::string> files{
        {"F1.e01", "12 1\r\n7 2\r\n"}, {"F2.e01", "12 1\r\n"}, {"vyrobky.f01", kCatalogue}};
    // The report is written to a file created new beside it and put in the
    // report's place by the second replace (the first puts the empty file
    // there).
    const struct {
        const char* what;
        // A failure after 20 bytes falls inside the first line: the parenthesis, key 7 and its
        // catalogue text, with quotes and spaces, take 19 bytes, so the break comes at the start
        // of the first column.
        vt::test::FileFault fault;
        bool replaceFails;
    } cases[] = {
        {"the report cannot be created", {.refuse = true}, false},
        {"the report is written half-way", {.failAfter = 20}, false},
        {"the report's write fails at once", {.failAfter = 0}, false},
        {"closing the report fails", {.closeFails = true}, false},
        {"the report cannot be put in place", {}, true},
    };
    for (const auto& c : cases) {
        const auto row = nextCase(c.what);
        FaultFileSystem fs;
        const Fault* fault = nullptr;
        const Fault* replace = nullptr;
        // Either a replace or the new file is made to fail, never both, so one pointer stays null
        // and its check is skipped. Fault::once(2) lets the first replace, that of the empty file,
        // through.
        if (c.replaceFails)
            replace = &fs.replacing(Fault::once(2));
        else
            fault = &fs.creatingNew(c.fault);  // a refusal holds for every name tried
        EXPECT_EQ(run(files, {L"F1", L"F2"}, 1), vt::kSummationFileFailed);
        if (fault != nullptr) {
            EXPECT_GE(fault->fired(), 1);
        }
        if (replace != nullptr) {
            EXPECT_EQ(replace->fired(), 1);
        }
        EXPECT_EQ(report(), "");
        EXPECT_TRUE(alerts().empty());
        EXPECT_EQ(fs.openFiles, 0);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 4)
            << "the unfinished report is gone";
    }
    // The report file cannot even be created, neither by the empty file
    // put in its place nor in place: nothing else is done.
    const auto row = nextCase("the report cannot be created");
    FaultFileSystem fs;
    const Fault& replace = fs.replacing(Fault::once());
    const auto& fault = fs.writing(L"01.tmp", {.refuse = true}, Fault::once());
    // The loop left an empty 01.tmp; unless it is removed, the last check could not tell whether
    // this run created one.
    std::filesystem::remove(dir.path() / "01.tmp");
    EXPECT_EQ(run(files, {L"F1", L"F2"}, 1), vt::kSummationFileFailed);
    EXPECT_EQ(replace.fired(), 1);
    EXPECT_EQ(fault.fired(), 1);
    // A complete run opens F1, F2 and the catalogue, so a count of 1 shows that it stopped before
    // the inputs.
    EXPECT_EQ(fs.openings(), 1);
    EXPECT_FALSE(dir.exists("01.tmp"));
}

TEST_F(SummationTest, MemoryThatRunsOutGivesResultTwoAndAnEmptyReport) {
    const std::map<std::string, std::string> files{
        {"F1.e01", "12 1\r\n"}, {"F2.e01", "12 1\r\n"}, {"vyrobky.f01", kCatalogue}};
    // Openings after the report is emptied, in order: F1, F2, the
    // catalogue, the report created new beside its place (an empty leaf).
    // Memory runs out at each of them in turn.
    for (const wchar_t* leaf : {L"F1.e01", L"F2.e01", L"vyrobky.f01", L""}) {
        const auto row = nextCase(*leaf == 0 ? std::string("the report beside its place")
                                             : vt::platform::toUtf8(leaf));
        FaultFileSystem fs;
        const auto& fault =
            *leaf == 0 ? fs.creatingNew({.throws = true}) : fs.reading(leaf, {.throws = true});
        EXPECT_EQ(run(files, {L"F1", L"F2"}, 1), vt::kSummationOutOfMemory);
        // Exactly once: running out of memory is not tried again under another name, as a refusal
        // is.
        EXPECT_EQ(fault.fired(), 1);
        EXPECT_EQ(report(), "");
        EXPECT_EQ(fs.openFiles, 0);
        EXPECT_TRUE(alerts().empty());
    }
}

// The 32-bit build counts sizes in 32 bits: 429,497 keys in the first file
// of 10,000 stems would need more values in the report than that counts
// (and 30 GB). The rest of the stems are empty files.
TEST_F(SummationTest, KeysTimesStemsPastWhatASizeCountsRunOutOfMemory) {
    if (sizeof(std::size_t) > 4) GTEST_SKIP() << "the report would be written: 30 GB";
    // 429497 x 10000 = 4294970000, which is 2704 past 2^32; one key fewer gives 4294960000, which
    // still fits. In 32 bits the product wraps to 2704, so an unchecked multiplication would ask
    // for a small block and get it.
    constexpr int kKeys = 429497;
    std::string first;
    for (int k = 0; k < kKeys; ++k) first += std::to_string(k) + " 1\r\n";
    std::vector<std::wstring> stems(10000, L"E");
    stems[0] = L"F1";
    EXPECT_EQ(run({{"F1.e01", first}, {"E.e01", ""}, {"vyrobky.f01", kCatalogue}}, stems, 1),
              vt::kSummationOutOfMemory);
    EXPECT_TRUE(dir.exists("01.tmp"));
    EXPECT_EQ(report(), "");
    EXPECT_TRUE(alerts().empty());
}

}  // namespace
