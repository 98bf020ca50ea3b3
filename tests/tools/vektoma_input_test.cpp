// The host command with hostile input: deep nesting, long forms on standard
// input, files that go wrong part way, and names that try to leave a drive.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "simhost/simhost.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Outcome = vt::test::ProcessResult;

// Each call starts the built command anew, so a form that needs an earlier setq must go in the
// same call as that setq. With no arguments the command takes its forms from |input|.
Outcome vektoma(const std::vector<std::string>& args, const std::string& input = "") {
    return vt::test::runProcess(VT_VEKTOMA, args, input);
}

// The whole length is reserved first, so appending up to 174,600 copies never moves the text. Zero
// times gives an empty string.
std::string repeated(const std::string& part, std::size_t times) {
    std::string out;
    out.reserve(part.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += part;
    return out;
}

// An empty |part| is found in every text, so a check is only worth something with a text of its
// own.
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Binary mode keeps the bytes as given: a lone CR, a CR LF and a NUL reach the command unchanged
// on Windows too. The stream is a temporary, closed at the end of the statement, so the file is
// complete before a command is started on it.
void write(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

TEST(VektomaInputTest, DeepNestingIsALispErrorWhereverItComesFrom) {
    vt::test::TempDir dir;
    // A hundred times the depth of 1000 that the error names. As one argument of 100,000 bytes it
    // still fits the 131,072 that Linux allows for a single argument, so the -e case reaches the
    // command's own reader.
    const std::string deep = repeated("(", 100000);
    write(dir.path() / "deep.lsp", deep);
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string input;
    };
    // The same depth by each way in. A quote mark counts as a level just as a paren does, since 'x
    // stands for (quote x); the x at the end completes the form, so that only its depth can be at
    // fault.
    const Case cases[] = {
        {"-e", {"-e", deep}, ""},
        {"file", {(dir.path() / "deep.lsp").string()}, ""},
        {"standard input", {}, deep + "\n"},
        {"quotes", {}, repeated("'", 100000) + "x\n"},
    };
    for (const Case& c : cases) {
        Outcome run = vektoma(c.args, c.input);
        // Status 1 is the command's own report of a Lisp error; a reader that ran out of stack
        // would end the process by a signal or with another status.
        EXPECT_EQ(run.status, 1) << c.name << ": " << run.err;
        EXPECT_TRUE(contains(run.err, "; error: malformed list on input: nested deeper than 1000"))
            << c.name << ": " << run.err;
    }
}

TEST(VektomaInputTest, DeeplyNestedValuesArePrintedAndReleased) {
    // A value of 174,600 levels, released when the command ends, and one of
    // 60,000 levels printed.
    vt::test::TempDir dir;
    // Each form is only a few levels deep, so the reader's limit is not met; the depth comes from
    // evaluation, one level a form. From 0, |b| becomes (0), then ((0)), and so on. |a| is still
    // held when the last form has run, so exit status 0 below also covers its release.
    write(dir.path() / "grow.lsp", "(setq a 1)\n" + repeated("(setq a (list a 1))\n", 174600) +
                                       "(setq b 0)\n" + repeated("(setq b (list b))\n", 60000) +
                                       "(prin1 b)\n");
    Outcome run = vektoma({(dir.path() / "grow.lsp").string()});
    EXPECT_EQ(run.status, 0) << run.err;
    // A file's forms do not print their values, so this text is what prin1 wrote. The line feed at
    // the end pins the number of closing parens, as the search would otherwise accept more of
    // them.
    EXPECT_TRUE(contains(run.out, repeated("(", 60000) + "0" + repeated(")", 60000) + "\n"));
}

#if !defined(__SANITIZE_ADDRESS__)
// Left out under AddressSanitizer, whose shadow memory reserves far more address space than the
// limit set below allows.
TEST(VektomaInputTest, AValueTooLargeToPrintIsALispError) {
    // A list of two lists that are one and the same, forty times over: small
    // in memory, 2^40 atoms in print. Its print form is measured before any
    // of it is written, and refused at once by whatever prints it; the limit
    // on the address space keeps a printer that tried from taking the
    // machine's memory.
    std::string grow = "(progn (setq a 1)";
    // Both elements are the same list, so a step adds two cells but doubles the atoms: (1 1) has
    // 2, ((1 1) (1 1)) has 4. The depth is only 40, well under the reader's limit.
    for (int i = 0; i < 40; ++i) grow += " (setq a (list a a))";
    // The value of the whole progn is printed as well. With nil as that value the building form
    // succeeds, and the error can only come from the form after it, which prints |a|.
    grow += " nil)";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string input;
    };
    // The first two cases have the command print the value itself, from an argument and from
    // standard input; in the other two the Lisp functions print it.
    const Case cases[] = {
        {"-e", {"-e", grow, "-e", "a"}, ""},
        {"standard input", {}, grow + "\na\n"},
        {"princ", {"-e", grow, "-e", "(princ a)"}, ""},
        {"print", {"-e", grow, "-e", "(print a)"}, ""},
    };
    for (const Case& c : cases) {
#if defined(_WIN32)
        Outcome run = vektoma(c.args, c.input);
#else
        // The shell takes the command's path as $0 and the case's arguments as "$@", so parens and
        // quotes in the Lisp text need no quoting for the shell. The limit is in units of 1024
        // bytes, about 410 MB. With && the command is not run if the limit cannot be set, and exec
        // makes the status the command's own.
        std::vector<std::string> args = {"-c", "ulimit -v 400000 && exec \"$0\" \"$@\"",
                                         VT_VEKTOMA};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Outcome run = vt::test::runProcess("/bin/sh", args, c.input);
#endif
        EXPECT_EQ(run.status, 1) << c.name << ": " << run.err;
        EXPECT_TRUE(contains(run.err, "; error: out of memory: the value is too large to print"))
            << c.name << ": " << run.err;
    }
}
#endif

TEST(VektomaInputTest, StandardInputCompletesFormsAcrossLines) {
    struct Case {
        const char* name;
        std::string input;
        std::string values;  // the printed values, each ended by a line feed
    };
    // Parens count only outside strings and comments: in (list 1 ;| ) \n ( |; 2) neither of the
    // inner ones does. A block comment ends at a bar directly before a semicolon, so the first ||
    // in the fifth case leaves it open. In the last case the second line completes what the first
    // began; all three forms are evaluated together and only the last value, 3, is printed, then 4
    // for the next line.
    const Case cases[] = {
        {"list over lines", "(list 1\n2\n3)\n", "(1 2 3)\n"},
        {"string over lines with parens", "(strcat \"(a\n;b\" \")\")\n", "\"(a\n;b)\"\n"},
        {"escaped quote", "(strcat \"x\\\"(\"\n)\n", "\"x\\\"(\"\n"},
        {"block comment over lines", "(list 1 ;| ) \n ( |; 2)\n", "(1 2)\n"},
        {"bar before the close", "(list ;| a || ; ||; 3)\n", "(3)\n"},
        {"line comment with paren", "(list 4 ; )\n 5)\n", "(4 5)\n"},
        {"two forms a line", "1 (list\n2) 3\n4\n", "3\n4\n"},
    };
    for (const Case& c : cases) {
        Outcome run = vektoma({}, c.input);
        EXPECT_EQ(run.status, 0) << c.name << ": " << run.err;
        const std::string message = "Bricscad_v10\\Vektoma\n";  // the start-up's
        const std::size_t at = run.out.find(message);
        // Must stop the test here: with |at| at npos the sum below would wrap round to a small
        // offset and compare an unrelated part of the output.
        ASSERT_NE(at, std::string::npos) << c.name << ": " << run.out;
        EXPECT_EQ(run.out.substr(at + message.size()), c.values) << c.name;
    }

    // One form of 240,000 lines, read whole (how fast is vt_host_bench's
    // to measure).
    std::string big = "(length (list\n";
    // One digit a line, so the form stays open until the parens sent after the loop; the length
    // shows that no line was lost or read twice.
    for (int i = 0; i < 240000; ++i) big += std::to_string(i % 10) + "\n";
    Outcome run = vektoma({}, big + "))\n");
    EXPECT_EQ(run.status, 0) << run.err;
    // The line feeds on both sides keep a longer number that contains these digits from passing.
    EXPECT_TRUE(contains(run.out, "\n240000\n")) << run.out.substr(0, 200);
}

// The reader's odd inputs give one result, whether they come as -e, as a
// file or on standard input: what princ wrote, the value (which a file's
// forms do not print), and the error.
TEST(VektomaInputTest, OddInputsReadAlikeFromEveryInput) {
    vt::test::TempDir dir;
    struct Case {
        const char* name;
        std::string text;
        std::string written;  // by princ
        std::string value;    // printed, or empty
        std::string error;    // empty: exit 0
    };
    // A quote takes the next form even across lines and comments, so princ is data there and
    // writes nothing. A lone CR ends a line comment, so both calls run and the last value is "y".
    // An open block comment swallows the rest without an error, while an open string or a quote
    // with no form is an error, after the first princ has written its x.
    const Case cases[] = {
        {"a quote at the end of a line", "'\n(princ \"x\")\n", "", "(PRINC \"x\")", ""},
        {"a quote, a comment, the form", "' ; why\n;| and |;\n(princ \"x\")\n", "", "(PRINC \"x\")",
         ""},
        {"a quote with nothing after it", "(princ \"x\")'\n", "x", "",
         "; error: malformed list on input\n"},
        {"comments in lines ended by CR", "; one\r(princ \"x\") ; two\r(princ \"y\")\r", "xy",
         "\"y\"", ""},
        {"a block comment left open", "(princ \"x\") ;| open\n(princ \"y\")\n", "x", "\"x\"", ""},
        {"a string left open", "(princ \"x\") \"open\n", "x", "",
         "; error: malformed string on input\n"},
    };
    // What the start-up prints, leaving its line open.
    const std::string kStart = "Bricscad_v10\\Vektoma";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(dir.path() / "odd.lsp", c.text);
        const int status = c.error.empty() ? 0 : 1;
        // What princ wrote continues the line the start-up left open, then that line is ended and
        // the value follows: "xy", a line feed, "y" in quotes and a line feed. After an error the
        // line is still ended, but no value comes.
        const std::string shown = c.written + "\n" + (c.value.empty() ? "" : c.value + "\n");
        struct Mode {
            const char* name;
            std::vector<std::string> args;
            std::string input;
            std::string out;
        };
        // Only the file leaves the value out; its output ends with the line feed that closes what
        // princ wrote.
        const Mode modes[] = {
            {"-e", {"-e", c.text}, "", shown},
            {"file", {(dir.path() / "odd.lsp").string()}, "", c.written + "\n"},
            {"standard input", {}, c.text, shown},
        };
        for (const Mode& m : modes) {
            SCOPED_TRACE(m.name);
            Outcome run = vektoma(m.args, m.input);
            EXPECT_EQ(run.status, status);
            // Compared whole, so a run without an error must leave standard error empty.
            EXPECT_EQ(run.err, c.error);
            const std::size_t at = run.out.find(kStart);
            ASSERT_NE(at, std::string::npos) << run.out;
            EXPECT_EQ(run.out.substr(at + kStart.size()), m.out);
        }
    }
}

TEST(VektomaInputTest, AFileRunsFormAfterFormUpToTheBadOne) {
    vt::test::TempDir dir;
    // The third line is a paren that closes nothing. The forms before it must have run by then, so
    // the file is not checked as a whole first.
    write(dir.path() / "f.lsp", "(princ \"a\")\n(princ \"b\")\n)\n(princ \"c\")\n");
    Outcome run = vektoma({(dir.path() / "f.lsp").string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(contains(run.out, "ab")) << run.out;
    // princ puts nothing between its outputs, so a third call would have made this "abc".
    EXPECT_FALSE(contains(run.out, "abc")) << run.out;
    EXPECT_TRUE(contains(run.err, "; error: extra right paren on input")) << run.err;
}

TEST(VektomaInputTest, RegistryFilesTheRegistryCannotTakeAreUsageErrors) {
    vt::test::TempDir dir;
    const std::string header = "Windows Registry Editor Version 5.00\r\n\r\n";
    const std::string key = "[HKEY_CURRENT_USER\\Software\\Vektoma simulated host test";
    struct Case {
        const char* name;
        std::string text;
        const char* err;
    };
    const Case cases[] = {
        {"20000 levels", header + key + repeated("\\k", 20000) + "]\r\n\"v\"=\"1\"\r\n",
         "line 3: key [HKEY_CURRENT_USER"},
        {"long name", header + key + "\\" + std::string(300, 'n') + "]\r\n",
         "line 3: key name of 300 characters"},
        {"lone CR", "Windows Registry Editor Version 5.00\r\r" + key + "]\r",
         "line 1: lines end in CR alone"},
        {"value name of 16384",
         header + key + "]\r\n\"" + std::string(16383, 'n') + "\"=\"1\"\r\n\"" +
             std::string(16384, 'm') + "\"=\"1\"\r\n",
         "line 5: the registry refused the value \"mmmmm"},
        {"CR alone after CR LF", header + key + "]\r\"v\"=\"1\"\r",
         "line 3: lines end in CR alone"},
        {"unknown root", header + "[HKEY_NOWHERE\\x]\r\n\"v\"=\"1\"\r\n",
         "line 3: key [HKEY_NOWHERE\\x] is not below HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER"},
        {"unknown root without values", header + "[HKEY_BOGUS\\x]\r\n",
         "line 3: key [HKEY_BOGUS\\x] is not below"},
        {"a value at a root", header + "[HKEY_CURRENT_USER]\r\n\"v\"=\"1\"\r\n",
         "line 4: a value at the root key [HKEY_CURRENT_USER]"},
        {"a NUL in a value name",
         header + key + "]\r\n\"Path" + std::string(1, '\0') + "x\"=\"1\"\r\n",
         "line 4: the value name \"Path\\0x\" has a NUL character"},
    };
    for (const Case& c : cases) {
        write(dir.path() / "r.reg", c.text);
        Outcome run = vektoma({"--registry", (dir.path() / "r.reg").string(), "-e", "1"});
        // Status 2 sets a file that cannot be taken apart from a Lisp error, which gives 1.
        EXPECT_EQ(run.status, 2) << c.name << ": " << run.err;
        EXPECT_TRUE(contains(run.err, c.err)) << c.name << ": " << run.err;
    }
    vt::sim::Host::instance().registry().clear();  // on Windows the system's registry
}

#if !defined(_WIN32)
TEST(VektomaInputTest, DrivesAreExistingFoldersThatDotsNeverLeave) {
    vt::test::TempDir dir;
    fs::create_directories(dir.path() / "drive" / "sub");
    // Both files have the same name and set the same variable, so the value of |where| tells which
    // of them was loaded.
    write(dir.path() / "secret.lsp", "(setq where \"outside\")");
    write(dir.path() / "drive" / "secret.lsp", "(setq where \"root\")");
    const std::string mapping = "C=" + (dir.path() / "drive").string();
    struct Case {
        const char* name;
        const char* file;
        const char* where;
    };
    // The names are escaped twice, for C++ and for the Lisp reader: four backslashes here are one
    // in the name. A .. at the root stays there, so in sub\..\..\..\secret.lsp the first leads
    // back to the root and the other two do nothing. Dots and spaces at the end of a name are
    // dropped, as Windows drops them.
    const Case cases[] = {
        {"up from the root", "C:\\\\..\\\\secret.lsp", "root"},
        {"up twice from below", "C:\\\\sub\\\\..\\\\..\\\\..\\\\secret.lsp", "root"},
        {"dots and doubled separators", "C:/./sub\\\\\\\\.././secret.lsp", "root"},
        {"no separator after the drive", "C:..\\\\secret.lsp", "root"},
        {"no drive: the current one's root", "sub\\\\..\\\\secret.lsp", "root"},
        {"rooted: on the current drive", "\\\\secret.lsp", "root"},
        {"final dots and spaces", "C:\\\\secret.lsp. .", "root"},
    };
    for (const Case& c : cases) {
        Outcome run = vektoma(
            {"--drive", mapping, "-e", std::string("(progn (load \"") + c.file + "\") where)"});
        EXPECT_EQ(run.status, 0) << c.name << ": " << run.err;
        EXPECT_TRUE(contains(run.out, std::string("\n\"") + c.where + "\"\n"))
            << c.name << ": " << run.out;
    }

    // A name that leads off the mapped drives names no file, though the host
    // has one there; nor does a summation write there.
    fs::create_directories(dir.path() / "out");
    // A folder /tmp/x becomes tmp\x, to be put after each prefix below; |lisp| then holds tmp\\x,
    // as a Lisp string needs it.
    std::string outside = dir.path().string().substr(1);  // without the first slash
    for (char& c : outside) c = c == '/' ? '\\' : c;
    const std::string lisp = [&] {
        std::string doubled;
        for (const char c : outside) doubled += c == '\\' ? std::string(2, c) : std::string(1, c);
        return doubled;
    }();
    for (const std::string prefix :
         {"\\\\", "\\\\\\\\", "\\\\\\\\.\\\\", "\\\\\\\\?\\\\", "D:\\\\"}) {
        SCOPED_TRACE(prefix);
        // The summation comes first and must not raise an error, or the load after it would not be
        // reached and "LOAD failed" would be missing.
        Outcome run = vektoma({"--drive", mapping, "-e",
                               "(mo_sumsort \"01\" '(\"F1\") 1 \"" + prefix + lisp + "\\\\out\")",
                               "-e", "(load \"" + prefix + lisp + "\\\\secret.lsp\")"});
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(contains(run.err, "LOAD failed")) << run.err;
        EXPECT_FALSE(fs::exists(dir.path() / "out" / "01.tmp"));
    }
    // The files really are in the mapped folder, where POSIX sees ordinary names, so a failed load
    // shows that the name itself is refused, in either case and with an extension.
    for (const char* device : {"NUL", "con.lsp", "Com1", "LPT9.x"}) {
        SCOPED_TRACE(device);
        write(dir.path() / "drive" / device, "(setq where \"device\")");
        Outcome run =
            vektoma({"--drive", mapping, "-e", std::string("(load \"C:/") + device + "\")"});
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(contains(run.err, "LOAD failed")) << run.err;
    }

    Outcome missing = vektoma({"--drive", "C=" + (dir.path() / "none").string(), "-e", "1"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_TRUE(contains(missing.err, "no such folder")) << missing.err;
    Outcome file = vektoma({"--drive", "C=" + (dir.path() / "secret.lsp").string(), "-e", "1"});
    EXPECT_EQ(file.status, 2) << "a file is not a folder";

    // A mapping in the environment is not taken: only --drive maps.
    setenv("VEKTOMA_DRIVE_C", (dir.path() / "drive").c_str(), 1);
    // The same name loads above with --drive, so it fails here only because no drive is mapped.
    Outcome inherited = vektoma({"-e", "(load \"C:\\\\secret.lsp\")"});
    unsetenv("VEKTOMA_DRIVE_C");
    EXPECT_EQ(inherited.status, 1);
    EXPECT_TRUE(contains(inherited.err, "LOAD failed")) << inherited.err;
}
#endif

}  // namespace
