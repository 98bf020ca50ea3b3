// The host command end to end: the built vektoma loads the built plug-in.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

std::string quote(const std::string& arg) {
    std::string out = "'";
    for (char c : arg) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What the start-up prints when the registry holds no installation record.
const std::string kNoRecord =
    "\nNelze na\xC4\x8D\xC3\xADst instala\xC4\x8Dn\xC3\xAD z\xC3\xA1znam z registru: "
    "HKEY_LOCAL_MACHINE\\Software\\Vektoma\\Bricscad_v10\\Vektoma";

// A name in the temporary folder that no other test process uses.
fs::path scratch(const std::string& name) {
    return fs::temp_directory_path() / ("vt_vektoma_" + std::to_string(getpid()) + "_" + name);
}

Outcome vektoma(const std::vector<std::string>& args, const std::string& input = "") {
    const fs::path errFile = scratch("stderr"), inFile = scratch("stdin");
    std::ofstream(inFile, std::ios::binary) << input;
    std::string command = quote(VT_BINARY_DIR "/bin/vektoma");
    for (const std::string& a : args) command += " " + quote(a);
    command += " <" + quote(inFile.string()) + " 2>" + quote(errFile.string());
    Outcome run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
    const int raw = pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.err = slurp(errFile);
    fs::remove(errFile);
    fs::remove(inFile);
    return run;
}

TEST(VektomaTest, PrintsTheValueOfAnExpression) {
    Outcome run = vektoma({"-e", "(quote (1 \"a\\\"b\" 2.5 nil))"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, kNoRecord + "\n(1 \"a\\\"b\" 2.5 nil)\n");
}

TEST(VektomaTest, ValuesStartOnALineOfTheirOwn) {
    Outcome run = vektoma({"-e", "(princ \"x\")", "-e", "(princ)", "-e", "(prin1 \"\xC3\xA9\")",
                           "-e", "(progn (princ \"done\\n\") 1)"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, kNoRecord + "x\n\"x\"\n\"\xC3\xA9\"\n\"\xC3\xA9\"\ndone\n1\n");
}

TEST(VektomaTest, ReadsFormsFromStandardInput) {
    Outcome run = vektoma({}, "(setq a (list 1\n 2))\n(length a) ; comment\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, kNoRecord + "\n(1 2)\n2\n");
}

TEST(VektomaTest, ExitStatusForErrorsAndMisuse) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* err;
    };
    const Case cases[] = {
        {{"-e", "(princ \"a\")", "-e", "(undefined-fn)", "-e", "(princ \"b\")"},
         1,
         "; error: no function definition: UNDEFINED-FN"},
        {{"/nonexistent/file.lsp"}, 1, "cannot read"},
        {{"--bogus"}, 2, "unknown option: --bogus"},
        {{"-e"}, 2, "needs a value"},
        {{"--drive", "C:/tmp"}, 2, "X=DIR"},
        {{"--module", "/nonexistent/vtdrx.so", "-e", "1"}, 2, "cannot load"},
        {{"--registry", "/nonexistent.reg", "-e", "1"}, 2, "cannot read registry file"},
    };
    for (const Case& c : cases) {
        Outcome run = vektoma(c.args);
        EXPECT_EQ(run.status, c.status) << c.args.front();
        EXPECT_NE(run.err.find(c.err), std::string::npos) << c.args.front() << ": " << run.err;
        EXPECT_EQ(run.out.find('b'), std::string::npos) << "evaluation stops at the error";
    }
    Outcome help = vektoma({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* option : {"--registry", "--drive", "--module", "-e EXPR", "[alert]", "[fail]"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

// A whole installation: the registry record, the programs folder on drive C:
// and the start-up that runs when the plug-in is loaded.
TEST(VektomaTest, LoadsAnInstallationAtStartUp) {
    const fs::path root = scratch("install");
    fs::remove_all(root);
    fs::create_directories(root / "Apps" / "Vektoma" / "Prgs");
    const fs::path prgs = root / "Apps" / "Vektoma" / "Prgs";
    const char* programs[] = {"Vt_main",  "K_Koty",  "K_koty_otv",  "K_otvory",
                              "K_schody", "K_steny", "K_izolace",   "P_mistnosti",
                              "T_vykres", "T_tools", "V_materialy", "V_vyrobky"};
    for (const char* p : programs)
        std::ofstream(prgs / (std::string(p) + ".des")) << "(setq LOADED T)\n";
    std::ofstream(prgs / "K_steny.des") << "(undefined-fn)\n";  // a program that fails
    std::ofstream(prgs / "modos8.dll") << "module";
    // The record as regedit exports it: UTF-16LE with a byte-order mark.
    const std::u16string reg =
        u"Windows Registry Editor Version 5.00\r\n\r\n"
        u"[HKEY_LOCAL_MACHINE\\Software\\Vektoma\\Bricscad_v10\\Vektoma]\r\n"
        u"\"Path\"=\"C:\\\\Apps\\\\Vektoma\\\\\"\r\n\"UserName\"=\"Ji\u0159\u00ed\"\r\n"
        u"\"Company\"=\"Firma\"\r\n\"CurrVer\"=\"10.2\"\r\n";
    std::string bytes = "\xFF\xFE";
    for (char16_t c : reg) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    std::ofstream(root / "vektoma.reg", std::ios::binary) << bytes;

    Outcome run = vektoma({"--registry", (root / "vektoma.reg").string(), "--drive",
                           "C=" + root.string(), "-e", "(GetVTModules)", "-e",
                           "(list GENV LG3 LG4 VEKTOMAVER)", "-e", "(getvar \"CMDECHO\")"});
    EXPECT_EQ(run.status, 0) << run.err;
    std::string echoes;
    for (const char* p : programs)
        echoes += std::string("\t") + p + ".lsp..." +
                  (std::string(p) == "K_steny" ? "RTERROR" : "RTNORM");
    EXPECT_EQ(run.out, echoes +
                           "\n(1 0 0 0 0)\n(\"C:\\\\Apps\\\\Vektoma\" \"Ji\xC5\x99\xC3\xAD\" "
                           "\"Firma\" \"10.2\")\n1\n");

    // Without the record nothing is loaded and the flags stay 0.
    Outcome bare = vektoma({"--drive", "C=" + root.string(), "-e", "(GetVTModules)"});
    EXPECT_EQ(bare.status, 0) << bare.err;
    EXPECT_EQ(bare.out, kNoRecord + "\n(0 0 0 0 0)\n");
    fs::remove_all(root);
}

}  // namespace
