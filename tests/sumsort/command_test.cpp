// mo_sumsort as the Lisp side calls it: the argument checks with their
// alerts, the directory prefix and the file names, the messages after a
// failed summation, and the Lisp result.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "module/exports.h"
#include "module/module.h"
#include "platform/utf8.h"
#include "simhost/simhost.h"
#include "sumsort/arguments.h"
#include "tests/support/drive.h"
#include "tests/support/fault_fs.h"
#include "tests/support/host_test.h"
#include "tests/support/temp_dir.h"

namespace {

using vt::sim::Event;
using vt::sim::Fault;
using vt::sim::Host;
using vt::test::FaultFileSystem;
using vt::test::FileFault;
using vt::test::TempDir;

// Both messages begin with a newline, and the failure test compares the whole command line with
// them, so the newline and the spacing inside the brackets count.
const std::wstring kFileMessage = L"\nChyba pri otvirani souboru !";
const std::wstring kMemoryMessage = L"\nChyba pri alokaci pameti ( asi ji je malo ) !";

// Lisp text of a string: quotes and backslashes escaped.
std::wstring lispString(const std::wstring& text) {
    std::wstring out = L"\"";
    for (wchar_t c : text) {
        // A Windows path such as C:\data has to reach the Lisp reader as C:\\data. Left single,
        // the backslash would start an escape and the command would get another name.
        if (c == L'"' || c == L'\\') out += L'\\';
        out += c;
    }
    return out + L"\"";
}

// A host with the module's functions defined, and the files of a summation.
class CommandTest : public vt::test::HostTest {
  protected:
    // The base class prepares the host first, then the module is attached and its four functions
    // defined, since eval can call mo_sumsort only after that. PR "01" picks the files ending in
    // e01 and f01. The figures give key 12 a total of 1.5 + 0.25 = 1.75 and key 7 a total of 2,
    // and the catalogue has a text for 12 but none for 7.
    void startCase() override {
        HostTest::startCase();
        host().attachModule(&acrxEntryPoint);
        ASSERT_EQ(vt::defineLispFunctions(), 4);
        dir.write("F1.e01", "12 1.5\r\n7 2\r\n");
        dir.write("F2.e01", "12 0.25\r\n");
        dir.write("vyrobky.f01", "(\"12\" \"ks\")\r\n");
    }

    // Evaluates the call; expects no value and the return that every call has.
    void call(const std::wstring& source) {
        const Host::EvalResult result = host().eval(source);
        ASSERT_TRUE(result.ok) << std::string(result.error.begin(), result.error.end());
        EXPECT_TRUE(result.noValue);
        // Counts the returns recorded so far, so a test that calls twice clears the transcript or
        // starts a new case in between; otherwise the second call would find two.
        EXPECT_EQ(host().events(Event::Kind::RetVoid).size(), 1u);
    }

    TempDir dir;
};

// The rows go from no arguments at all to one too many. A TYP of 1.0 is refused for being a real,
// and 100000 for being past 32,767, the largest 16-bit integer; both get the alert for surplus
// arguments. A nil or a list after the directory gets it too.
TEST_F(CommandTest, RefusedArgumentsShowTheirAlertAndTouchNoFile) {
    const std::wstring d = lispString(dir.name());
    const struct {
        std::wstring call;
        std::wstring alert;
    } cases[] = {
        {L"(mo_sumsort)",
         L"Chybi vstupni parametry: mo-sumsort PR '(\"F1\" \"F2\" .. \"Fi\") [TYP] [PATH] !!!"},
        {L"(mo_sumsort 1 '(\"F1\"))", L"Parametr PR musi byt retezec !"},
        {L"(mo_sumsort '(\"F1\") \"01\")", L"Parametr PR musi byt retezec !"},
        {L"(mo_sumsort \"01\")", L"Malo parametru !"},
        {L"(mo_sumsort \"01\" \"F1\" 1 " + d + L")",
         L"Parametr '(\"F1\" \"F2\" .. \"Fi\") musi byt seznam retezcu !"},
        {L"(mo_sumsort \"01\" nil)",
         L"Parametr '(\"F1\" \"F2\" .. \"Fi\") musi byt seznam retezcu !"},
        {L"(mo_sumsort \"01\" '(\"F1\" 2 \"F2\") " + d + L")",
         L"!!! Totalni zmatek v parametrech !!!"},
        {L"(mo_sumsort \"01\" '(\"F1\" (\"F2\")) " + d + L")",
         L"!!! Totalni zmatek v parametrech !!!"},
        {L"(mo_sumsort \"01\" '(\"F1\") 1 2 " + d + L")", L"Parametry navic !!!"},
        {L"(mo_sumsort \"01\" '(\"F1\") " + d + L" 1 \"x\")", L"Parametry navic !!!"},
        {L"(mo_sumsort \"01\" '(\"F1\") 1.0 " + d + L")", L"Parametry navic !!!"},
        {L"(mo_sumsort \"01\" '(\"F1\") 100000 " + d + L")", L"Parametry navic !!!"},
        {L"(mo_sumsort \"01\" '(\"F1\") " + d + L" nil)", L"Parametry navic !!!"},
        {L"(mo_sumsort \"01\" '(\"F1\") " + d + L" '(1))", L"Parametry navic !!!"},
    };
    for (const auto& c : cases) {
        const auto row = nextCase(vt::platform::toUtf8(c.call));
        // No fault is set here. The object is in place before the call so that it can count the
        // openings, which must stay at zero when the arguments are refused.
        FaultFileSystem fs;
        call(c.call);
        EXPECT_EQ(host().alerts(), std::vector<std::wstring>{c.alert});
        EXPECT_EQ(fs.openings(), 0) << "no file is touched";
        EXPECT_TRUE(host().events(Event::Kind::Printf).empty());
    }
    // The directory is the same for all rows, so one look at the end shows that none of them left
    // a report.
    EXPECT_FALSE(dir.exists("01.tmp"));
}

// Hand-made chains for what Lisp cannot send: an empty list, no list end.
TEST(CheckArgumentChain, ListsThatLispCannotSend) {
    // This test runs without the fixture, so it turns on recording and clears the host itself. The
    // count of three alerts further down relies on starting from none.
    Host::instance().keepRecords(true);
    Host::instance().reset();
    // The nodes are declared from last to first so that each can point to the next. The chain
    // reads "01", list start, list end: a list with nothing in it.
    sds_resbuf end{nullptr, RTLE, {}};
    sds_resbuf open{&end, RTLB, {}};
    wchar_t prText[] = L"01";
    sds_resbuf pr{&open, RTSTR, {}};
    pr.resval.rstring = prText;
    std::wstring prOut, path;
    const sds_resbuf* first = nullptr;
    // Starts at a value that no argument supplies, so the -3 found at the end must have been
    // written by the check.
    int typ = 7;
    EXPECT_EQ(vt::checkArgumentChain(&pr, prOut, first, typ, path), 1);
    EXPECT_EQ(Host::instance().alerts().back(), L"Musi byt udan alespon parametr F1");

    wchar_t stemText[] = L"F1";
    sds_resbuf stem{nullptr, RTSTR, {}};
    stem.resval.rstring = stemText;
    open.rbnext = &stem;  // the list never ends
    EXPECT_EQ(vt::checkArgumentChain(&pr, prOut, first, typ, path), 1);
    EXPECT_EQ(Host::instance().alerts().back(), L"!!! Totalni zmatek v parametrech !!!");
    open.rbnext = nullptr;  // nothing after RTLB
    EXPECT_EQ(vt::checkArgumentChain(&pr, prOut, first, typ, path), 1);
    EXPECT_EQ(Host::instance().alerts().back(), L"!!! Totalni zmatek v parametrech !!!");
    // Each of the three refusals gave one alert, not a second one on the way out.
    EXPECT_EQ(Host::instance().alerts().size(), 3u);

    // The same nodes now form a complete chain: "01", list start, "F1", list end, then the short
    // -3 as TYP.
    stem.rbnext = &end;
    open.rbnext = &stem;
    sds_resbuf shortTyp{nullptr, RTSHORT, {}};
    shortTyp.resval.rint = -3;
    end.rbnext = &shortTyp;
    EXPECT_EQ(vt::checkArgumentChain(&pr, prOut, first, typ, path), 0);
    EXPECT_EQ(prOut, L"01");
    // The result is the caller's own node and not a copy, so the chain has to live as long as the
    // stems are read through this pointer.
    EXPECT_EQ(first, &stem);
    EXPECT_EQ(typ, -3);
    EXPECT_EQ(path, L"");
}

// An empty path stays empty, which leaves the file name relative to the current directory. "C:"
// gets no backslash either, because "C:\" would mean the root of the drive instead of its current
// directory. A forward slash does not count as the ending, so "data/" becomes "data/\".
TEST(EnsurePathSeparator, EndsTheDirectoryWithOneBackslash) {
    const struct {
        const wchar_t* path;
        const wchar_t* prefix;
    } cases[] = {
        {L"", L""},     {L"C:\\data", L"C:\\data\\"},   {L"C:\\data\\", L"C:\\data\\"},
        {L"C:", L"C:"}, {L"/tmp/data", L"/tmp/data\\"}, {L"data/", L"data/\\"},
    };
    for (const auto& c : cases) {
        std::wstring path = c.path;
        vt::ensurePathSeparator(path);
        EXPECT_EQ(path, c.prefix);
        EXPECT_EQ(vt::reportFileName(path, L"01"), std::wstring(c.prefix) + L"01.tmp");
    }
}

// A TYP other than zero, negative included, puts one column per file before the total; zero or no
// TYP leaves the total alone. Key 7 is absent from F2 and shows 0.00 there, and having no
// catalogue text it is followed directly by its numbers. It comes before 12, although F1 lists 12
// first and plain text order would too.
TEST_F(CommandTest, TypAndPathInEitherOrder) {
    const std::wstring d = lispString(dir.name());
    const std::string withColumns =
        "(\"7\" \"2.00\" \"0.00\" \"2.00\")\r\n"
        "(\"12\" \"ks\" \"1.50\" \"0.25\" \"1.75\")\r\n";
    for (const std::wstring& args : {L"1 " + d, d + L" 1", d + L" -1"}) {
        host().transcript().clear();
        call(L"(mo_sumsort \"01\" '(\"F1\" \"F2\") " + args + L")");
        EXPECT_EQ(dir.read("01.tmp"), withColumns);
    }
    for (const std::wstring& args : {d, L"0 " + d, d + L" 0"}) {
        host().transcript().clear();
        call(L"(mo_sumsort \"01\" '(\"F1\" \"F2\") " + args + L")");
        EXPECT_EQ(dir.read("01.tmp"), "(\"7\" \"2.00\")\r\n(\"12\" \"ks\" \"1.75\")\r\n");
    }
    EXPECT_TRUE(host().alerts().empty());
    EXPECT_TRUE(host().commandLine().empty());
}

TEST_F(CommandTest, WindowsNamesDrivesAndTheCurrentDirectory) {
    std::filesystem::create_directories(dir.path() / "data");
    for (const char* leaf : {"F1.e01", "vyrobky.f01"}) {
        std::filesystem::copy_file(dir.path() / leaf, dir.path() / "data" / leaf);
    }
    // F2 is not part of these calls, so key 12 shows the 1.50 of F1 alone.
    const std::string expected = "(\"7\" \"2.00\")\r\n(\"12\" \"ks\" \"1.50\")\r\n";
    // Without a PATH, the report goes to the current directory (on POSIX
    // while no drive is mapped).
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path() / "data");
    call(L"(mo_sumsort \"01\" '(\"F1\"))");
    // The current directory belongs to the whole process, so it is put back before any check can
    // end the test.
    std::filesystem::current_path(before);
    EXPECT_EQ(dir.read("data/01.tmp"), expected);
    // The next call writes a report of the same name. With this one gone, the read after it cannot
    // be satisfied by the old file.
    std::filesystem::remove(dir.path() / "data" / "01.tmp");

    // Drive Q: for the folder; on Windows, where drives are the system's,
    // the folder's own name.
    const std::wstring q = vt::test::driveName('Q', dir.path());
    host().transcript().clear();
    call(L"(mo_sumsort \"01\" '(\"F1\") " + lispString(q + L"\\data") + L")");
    EXPECT_EQ(dir.read("data/01.tmp"), expected);
    host().transcript().clear();
    call(L"(mo_sumsort \"01\" '(\"F1\") " + lispString(q) + L")");  // the drive's own folder
    EXPECT_EQ(dir.read("01.tmp"), expected);
    EXPECT_TRUE(host().alerts().empty());
}

// Eight folders of 60 characters and their separators make 488 characters before the temporary
// directory is added, well past the classic Windows limit of 260. The PR of 150 digits lengthens
// the file names too, up to 159 characters for the catalogue, which is still within the 255 that
// common file systems allow for one name.
TEST_F(CommandTest, LongNamesHaveNoLimit) {
    std::filesystem::path deep = dir.path();
    for (int i = 0; i < 8; ++i) deep /= std::string(60, static_cast<char>('a' + i));
    std::filesystem::create_directories(deep);
    const std::string pr(150, '7');
    // The unnamed stream is destroyed at the end of the statement, so the file is flushed and
    // closed before the command reads it.
    std::ofstream(deep / ("F1.e" + pr), std::ios::binary) << "12 1\r\n";
    std::ofstream(deep / ("vyrobky.f" + pr), std::ios::binary) << "(\"12\" \"ks\")\r\n";
    const std::wstring path = deep.wstring();
    ASSERT_GT(path.size(), 500u);
    call(L"(mo_sumsort " + lispString(std::wstring(pr.begin(), pr.end())) + L" '(\"F1\") " +
         lispString(path) + L")");
    std::ifstream in(deep / (pr + ".tmp"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "(\"12\" \"ks\" \"1.00\")\r\n");
    EXPECT_TRUE(host().commandLine().empty());
}

// A missing quantity file, a report that cannot be written and memory that
// runs out: each ends with its message and an empty report.
TEST_F(CommandTest, FailuresEndWithTheirMessage) {
    const struct {
        const char* what;
        const wchar_t* stems;
        const wchar_t* leaf;  // the file of the fault; null: no fault
        bool writing;         // the fault strikes the file created beside it; else every reading
        FileFault fault;
        std::vector<std::wstring> alerts;
        std::wstring message;
    } cases[] = {
        {"a missing quantity file",
         L"\"F1\" \"F9\"",
         nullptr,
         false,
         {},
         {dir.file(L"F9.e01")},
         kFileMessage},
        // The report as it is written beside its place.
        {"the report fails half-way",
         L"\"F1\" \"F2\"",
         L"01.tmp",
         true,
         {.failAfter = 20},
         {},
         kFileMessage},
        {"memory runs out",
         L"\"F1\" \"F2\"",
         L"F1.e01",
         false,
         {.throws = true},
         {},
         kMemoryMessage},
    };
    const std::wstring d = lispString(dir.name());
    for (const auto& c : cases) {
        const auto row = nextCase(c.what);
        FaultFileSystem fs;
        const Fault* fault = nullptr;
        // The first row sets no fault: F9.e01 was never written, so opening it fails by itself.
        // The others strike either a newly created file or the readings of the named one.
        if (c.leaf != nullptr && c.writing)
            fault = &fs.creatingNew(c.fault, Fault::once(2));  // after the empty file
        else if (c.leaf != nullptr)
            fault = &fs.reading(c.leaf, c.fault);
        call(L"(mo_sumsort \"01\" '(" + std::wstring(c.stems) + L") 1 " + d + L")");
        // Shows that the planned fault really struck, so the row cannot pass for some other
        // reason, and that it struck just once.
        if (fault != nullptr) {
            EXPECT_EQ(fault->fired(), 1);
        }
        // Files must be closed on each way out, also when an exception leaves the reading half
        // done.
        EXPECT_EQ(fs.openFiles, 0);
        EXPECT_EQ(host().alerts(), c.alerts);
        EXPECT_EQ(host().commandLine(), c.message);
        // The part of the report written before the fault must not turn up under the final name.
        EXPECT_EQ(dir.read("01.tmp"), "");
    }
}

}  // namespace
