// The host command end to end: the built vektoma loads the built plug-in.
#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/wait.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/utf8.h"
#include "simhost/simhost.h"
#include "tests/support/drive.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Outcome = vt::test::ProcessResult;

// What the start-up prints when the registry holds no installation record.
const std::string kNoRecord =
    "\nNelze na\xC4\x8D\xC3\xADst instala\xC4\x8Dn\xC3\xAD z\xC3\xA1znam z registru: "
    "HKEY_LOCAL_MACHINE\\Software\\Vektoma\\Bricscad_v10\\Vektoma";

// Without --registry the tests expect the output to open with kNoRecord, which leaves its line
// open; the line feed after it belongs to what follows.
Outcome vektoma(const std::vector<std::string>& args, const std::string& input = "") {
    return vt::test::runProcess(VT_VEKTOMA, args, input);
}

TEST(VektomaTest, PrintsTheValueOfAnExpression) {
    // Once C++ has read it, the string is "a\"b" in Lisp. The value is printed as prin1 would
    // write it, so the quotes and the backslash come back, and the empty list shows as nil.
    Outcome run = vektoma({"-e", "(quote (1 \"a\\\"b\" 2.5 nil))"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, kNoRecord + "\n(1 \"a\\\"b\" 2.5 nil)\n");
}

TEST(VektomaTest, ValuesStartOnALineOfTheirOwn) {
    // The x goes on the start-up's open line, which is ended before the value. (princ) without an
    // argument gives a value that prints as nothing, not even an empty line. The text "done" ends
    // its own line, so the 1 follows directly with no empty line between them.
    Outcome run = vektoma({"-e", "(princ \"x\")", "-e", "(princ)", "-e", "(prin1 \"\xC3\xA9\")",
                           "-e", "(progn (princ \"done\\n\") 1)"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, kNoRecord + "x\n\"x\"\n\"\xC3\xA9\"\n\"\xC3\xA9\"\ndone\n1\n");
}

TEST(VektomaTest, ReadsFormsFromStandardInput) {
    // The first form ends on the second line, and the variable it sets is still there for the next
    // form. The comment after that form adds no output.
    Outcome run = vektoma({}, "(setq a (list 1\n 2))\n(length a) ; comment\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, kNoRecord + "\n(1 2)\n2\n");
}

TEST(VektomaTest, DashIsStandardInputReadAsAFile) {
    // The dash stands between the two -e options but is read after both. The first prints 1, the
    // second writes 1 and then its value 1, and the file's princ writes 2; the 6 of its last form
    // is not shown. The last line feed ends the line that princ left open.
    Outcome run =
        vektoma({"-e", "(setq a 1)", "-", "-e", "(princ a)"}, "(princ (+ a 1))\n(+ a 5)\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, kNoRecord + "\n1\n1\n1\n2\n")
        << "-e first, then the file's forms, unprinted";
}

#if !defined(_WIN32)
// Output that cannot be written is an error, as the coreutils make it: to a
// full disk, and to a standard output the command was started without.
TEST(VektomaTest, AFailedWriteToStandardOutputIsReported) {
    const vt::test::TempDir temp;
    // Standard error goes to a file because std::system gives back only a status.
    const std::string err = (temp.path() / "err").string();
    const std::string command = std::string("'") + VT_VEKTOMA + "' ";
    struct Case {
        const char* name;
        std::string shell;
        std::string err;
    };
    // A write to /dev/full fails for want of space, and >&- starts the command with no standard
    // output at all. The --help case shows that output written without any evaluation is checked
    // too.
    const Case cases[] = {
        {"a full disk, -e", command + "-e '(princ \"a\")' >/dev/full",
         "vektoma: write error on standard output: No space left on device\n"},
        {"a full disk, --help", command + "--help >/dev/full",
         "vektoma: write error on standard output: No space left on device\n"},
        {"closed, standard input", "echo '(princ 1)' | " + command + ">&-",
         "vektoma: write error on standard output: Bad file descriptor\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The redirection is added at the end, so in the case with a pipe it applies to vektoma
        // and not to echo. The pipe's status is also that of its last command.
        const int status = std::system((c.shell + " 2>'" + err + "'").c_str());
        // WEXITSTATUS means something only for a process that exited by itself, so a signal must
        // stop the test here.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 2);
        EXPECT_EQ(temp.read("err"), c.err);
    }
}
#endif

TEST(VektomaTest, ExitStatusForErrorsAndMisuse) {
    const vt::test::TempDir temp;
    const std::string folder = temp.path().string();
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    // Status 1 is an error in evaluation, 2 a wrong option or a file, registry or module that
    // cannot be used. 32768 is one more than a 16-bit short holds. An empty value is refused both
    // as --registry= and as an argument of its own.
    const Case cases[] = {
        {"a Lisp error",
         {"-e", "(princ \"a\")", "-e", "(undefined-fn)", "-e", "(princ \"b\")"},
         1,
         "; error: no function definition: UNDEFINED-FN"},
        {"a short's range",
         {"-e", "(setvar \"CMDECHO\" 32768)", "-e", "(princ \"b\")"},
         1,
         "; error: AutoCAD variable setting rejected: \"CMDECHO\" 32768"},
        {"a missing file",
         {"/nonexistent/file.lsp"},
         2,
         "vektoma: cannot read /nonexistent/file.lsp: no such file"},
        {"a folder as a file",
         {folder},
         2,
         "vektoma: cannot read " + folder + ": a folder, not a file"},
        {"a folder as the registry",
         {"--registry", folder, "-e", "(princ \"b\")"},
         2,
         "vektoma: cannot read registry file " + folder + ": a folder, not a file"},
#if !defined(_WIN32)
        {"a device as a file",
         {"/dev/zero"},
         2,
         "vektoma: cannot read /dev/zero: not a regular file"},
        {"a device as the registry",
         {"--registry", "/dev/zero", "-e", "1"},
         2,
         "vektoma: cannot read registry file /dev/zero: not a regular file"},
#endif
        {"a missing registry",
         {"--registry", "/nonexistent.reg", "-e", "1"},
         2,
         "cannot read registry file /nonexistent.reg: no such file"},
        {"an unknown option", {"--bogus"}, 2, "unknown option: --bogus"},
        {"no value", {"-e"}, 2, "needs a value"},
        {"an empty registry",
         {"--registry=", "-e", "1"},
         2,
         "option --registry needs a value, not an empty one"},
        {"an empty module",
         {"--module", "", "-e", "1"},
         2,
         "option --module needs a value, not an empty one"},
        {"an empty drive",
         {"--drive=", "-e", "1"},
         2,
         "option --drive needs a value, not an empty one"},
        {"a drive without a letter", {"--drive", "C:/tmp"}, 2, "X=DIR"},
        {"a missing module", {"--module", "/nonexistent/vtdrx.so", "-e", "1"}, 2, "cannot load"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome run = vektoma(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        // This works because the start-up's text has only a capital B; a small b in it would fail
        // the cases that get as far as evaluation.
        EXPECT_EQ(run.out.find('b'), std::string::npos) << "evaluation stops at the error";
    }
    // The largest and smallest shorts are taken.
    Outcome range =
        vektoma({"-e", "(setvar \"CMDECHO\" 32767)", "-e", "(setvar \"CMDECHO\" -32768)"});
    // Both ends of the range are accepted, and setvar returns the value it was given, so each is
    // printed.
    EXPECT_EQ(range.status, 0) << range.err;
    EXPECT_EQ(range.out, kNoRecord + "\n32767\n-32768\n");

    Outcome help = vektoma({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* option : {"--registry", "--drive", "--module", "-e EXPR", "[alert]", "[fail]"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

// The project's version, as the build gives it; nothing is loaded for it.
TEST(VektomaTest, PrintsTheVersion) {
    // A module at such a path ends other runs with status 2, so status 0 here shows that --version
    // does not try to load it. The output is compared whole and has no start-up text.
    Outcome run = vektoma({"--module", "/nonexistent/vtdrx", "--version"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "vektoma " VT_EXPECTED_VERSION "\n");
}

// A whole installation: the registry record, the programs folder on drive C:
// and the start-up that runs when the plug-in is loaded.
TEST(VektomaTest, LoadsAnInstallationAtStartUp) {
    const vt::test::TempDir temp;
    const fs::path& root = temp.path();
    fs::create_directories(root / "Apps" / "Vektoma" / "Prgs");
    const fs::path prgs = root / "Apps" / "Vektoma" / "Prgs";
    // In the order in which the start-up reports them; the expected echoes below are built from
    // this same list.
    const char* programs[] = {"Vt_main",  "K_Koty",  "K_koty_otv",  "K_otvory",
                              "K_schody", "K_steny", "K_izolace",   "P_mistnosti",
                              "T_vykres", "T_tools", "V_materialy", "V_vyrobky"};
    for (const char* p : programs)
        std::ofstream(prgs / (std::string(p) + ".des")) << "(setq LOADED T)\n";
    // Must come after the loop, as it replaces the file written there with one that calls a
    // function that does not exist.
    std::ofstream(prgs / "K_steny.des") << "(undefined-fn)\n";  // a program that fails
    std::ofstream(prgs / "modos8.dll") << "module";
    // Drive C: of the record stands for |root|: on POSIX through --drive; on
    // Windows, where drives are the system's, the record names |root| itself.
#if defined(_WIN32)
    const std::wstring drive = vt::test::driveName('C', root);
    const std::vector<std::string> driveArgs;
#else
    const std::wstring drive = L"C:";
    const std::vector<std::string> driveArgs = {"--drive", "C=" + root.string()};
#endif
    // The registry file and the printed Lisp string both double their backslashes, so this one
    // text serves in the record and in the expected output.
    const std::wstring doubled = vt::test::lispEscaped(drive);
    // The record as regedit exports it: UTF-16LE with a byte-order mark.
    const std::wstring reg =
        L"Windows Registry Editor Version 5.00\r\n\r\n"
        L"[HKEY_LOCAL_MACHINE\\Software\\Vektoma\\Bricscad_v10\\Vektoma]\r\n"
        L"\"Path\"=\"" +
        doubled +
        L"\\\\Apps\\\\Vektoma\\\\\"\r\n"
        L"\"UserName\"=\"Ji\u0159\u00ed \u010Capek \U0001F600\"\r\n"
        L"\"Company\"=\"Firma\"\r\n\"CurrVer\"=\"10.2\"\r\n";
    std::string bytes = "\xFF\xFE";
    // Low byte first, as UTF-16LE has it: U+0159 becomes 59 01. Only the low 16 bits are written,
    // so a larger character must be split before it gets here.
    const auto put = [&bytes](std::uint32_t unit) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>((unit >> 8) & 0xFF);
    };
    for (const wchar_t w : reg) {
        auto c = static_cast<std::uint32_t>(w);
        // For U+1F600 the rest after 0x10000 is 0xF600; its upper bits give 0xD83D, written at
        // once, and its lower ten bits give 0xDE00, left in |c| for the put below. Where wchar_t
        // has 16 bits the string already holds the pair and this branch is not taken.
        if (c > 0xFFFF) {  // a wchar_t of 32 bits: the pair that UTF-16 writes
            put(0xD800 + ((c - 0x10000) >> 10));
            c = 0xDC00 + ((c - 0x10000) & 0x3FF);
        }
        put(c);
    }
    // Binary, or Windows would put a 0D byte before each 0A and shift every unit after it.
    std::ofstream(root / "vektoma.reg", std::ios::binary) << bytes;

    std::vector<std::string> args = {
        "--registry", (root / "vektoma.reg").string(),  "-e", "(GetVTModules)",
        "-e",         "(list GENV LG3 LG4 VEKTOMAVER)", "-e", "(getvar \"CMDECHO\")"};
    args.insert(args.begin(), driveArgs.begin(), driveArgs.end());
    Outcome run = vektoma(args);
    EXPECT_EQ(run.status, 0) << run.err;
    // One report for each program, such as a tab and "Vt_main.lsp...RTNORM", with .lsp in the name
    // although the file is a .des. The failure of K_steny shows only as RTERROR: the programs
    // after it are still loaded and the command exits 0.
    std::string echoes;
    for (const char* p : programs)
        echoes += std::string("\t") + p + ".lsp..." +
                  (std::string(p) == "K_steny" ? "RTERROR" : "RTNORM");
    // The echoes take the place of kNoRecord. The path comes back without its final separator, and
    // the user's name as UTF-8, the pair in it joined again into one character of four bytes.
    EXPECT_EQ(run.out, echoes + "\n(1 0 0 0 0)\n(\"" + vt::platform::toUtf8(doubled) +
                           "\\\\Apps\\\\Vektoma\" \"Ji\xC5\x99\xC3\xAD \xC4\x8C"
                           "apek \xF0\x9F\x98\x80\" "
                           "\"Firma\" \"10.2\")\n1\n");

    // Without the record nothing is loaded and the flags stay 0. (On Windows
    // the record stays in the system's registry until it is removed.)
    vt::sim::Host::instance().registry().clear();
    // The list is replaced as a whole, so --registry is gone while the drive stays mapped; only
    // the record is missing from this run.
    args = {"-e", "(GetVTModules)"};
    args.insert(args.begin(), driveArgs.begin(), driveArgs.end());
    Outcome bare = vektoma(args);
    EXPECT_EQ(bare.status, 0) << bare.err;
    // No echo comes after the message, so no program was tried although the programs folder is
    // still in place.
    EXPECT_EQ(bare.out, kNoRecord + "\n(0 0 0 0 0)\n");
}

}  // namespace
