// The program loader: the order of its host requests, the load commands,
// the status echoes and the command echo kept for the user.
#include "startup/programs.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/utf8.h"
#include "tests/support/plugin_test.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using vt::sim::Event;
using vt::sim::Fault;

constexpr const wchar_t* kDir = L"C:\\\\Vt\\\\Prgs\\\\";

class ProgramsTest : public vt::test::PluginTest {
  protected:
    // "<kind> <name>" of every request, commands with their text.
    static std::vector<std::wstring> requests() {
        std::vector<std::wstring> out;
        for (const Event& e : host().transcript()) {
            if (e.kind == Event::Kind::Printf) continue;
            out.push_back(e.str());
        }
        return out;
    }
};

// A real programs folder: the support module and twelve files that note
// the command echo in force while they load.
TEST_F(ProgramsTest, LoadsEverythingInOrderWithTheEchoOff) {
    const vt::test::TempDir temp;
    const fs::path& dir = temp.path();
    const char* files[] = {"Vt_main",  "K_Koty",  "K_koty_otv",  "K_otvory",
                           "K_schody", "K_steny", "K_izolace",   "P_mistnosti",
                           "T_vykres", "T_tools", "V_materialy", "V_vyrobky"};
    for (const char* f : files)
        std::ofstream(dir / (std::string(f) + ".des"))
            << "(setq ECHO-" << f << " (getvar \"CMDECHO\"))\n";
    std::ofstream(dir / "modos8.dll") << "module";
    // Forward slashes: the name stands inside a Lisp string on every platform.
    const std::wstring prgs = vt::platform::fromUtf8(dir.generic_string()) + L"/";

    EXPECT_EQ(vt::loadPrograms(OdString(std::wstring_view(prgs))), RTNORM);

    std::vector<std::wstring> expected = {L"linkerload " + prgs + L"modos8.dll 1",
                                          L"getvar CMDECHO 1", L"command (setvar \"CMDECHO\" 0)"};
    std::wstring echoes;
    for (const char* f : files) {
        const std::wstring name = vt::platform::fromUtf8(f);
        expected.push_back(L"command (load \"" + prgs + name + L".des\")");
        echoes += L"\t" + name + L".lsp...RTNORM";
        EXPECT_EQ(printed((L"ECHO-" + name).c_str()), L"0") << name;
    }
    expected.push_back(L"setvar CMDECHO 1");
    EXPECT_EQ(requests(), expected);
    EXPECT_EQ(host().commandLine(), echoes);
    EXPECT_EQ(host().events(Event::Kind::LinkerLoad)[0].status, RTNORM);
    EXPECT_EQ(vt::sim::print(host().sysvar(L"CMDECHO")), L"1");
}

// CMDECHO 0 is written back unchanged without a switch; an echo that cannot
// be read is neither switched nor written.
TEST_F(ProgramsTest, CommandEchoCases) {
    struct Case {
        int echo;  // -1: the host cannot report it
        bool switched;
        const wchar_t* written;  // null: no setvar
    } cases[] = {{1, true, L"setvar CMDECHO 1"},
                 {0, false, L"setvar CMDECHO 0"},
                 {3, true, L"setvar CMDECHO 3"},
                 {-1, false, nullptr}};
    for (const Case& c : cases) {
        const auto row = nextCase("CMDECHO " + std::to_string(c.echo));
        vt::sim::Faults& faults = host().faults();
        if (c.echo < 0) {
            faults.getvar = Fault::persistent();
        } else {
            host().setSysvar(L"CMDECHO", vt::sim::integer(c.echo));
        }
        faults.command[L"(load"] = {Fault::persistent(), RTNORM};
        vt::loadPrograms(kDir);
        EXPECT_EQ(faults.command[L"(load"].fault.fired(), 12);
        EXPECT_EQ(faults.getvar.fired(), c.echo < 0 ? 1 : 0);
        const auto commands = host().events(Event::Kind::Command);
        ASSERT_EQ(commands.size(), c.switched ? 13u : 12u);
        if (c.switched) {
            EXPECT_EQ(commands[0].detail, L"(setvar \"CMDECHO\" 0)");
        }
        const std::vector<std::wstring> setvars = lines(Event::Kind::SetVar);
        if (c.written == nullptr) {
            EXPECT_TRUE(setvars.empty());
        } else {
            EXPECT_EQ(setvars, std::vector<std::wstring>{c.written});
            EXPECT_EQ(host().transcript().back().kind, Event::Kind::SetVar) << "restored last";
        }
    }
}

// Each file's status shows as a tab, its .lsp label and the status name;
// statuses other than RTNORM, RTREJ and RTERROR show nothing, and no status
// stops the run. The keys tell K_Koty from K_koty_otv by case.
TEST_F(ProgramsTest, StatusEchoes) {
    const std::pair<const wchar_t*, int> answers[] = {
        {L"Vt_main", RTNORM}, {L"K_Koty.", RTREJ},    {L"K_koty_otv", RTERROR},
        {L"K_otvory", RTCAN}, {L"V_vyrobky", RTNORM}, {L"", 42}};
    for (const auto& [key, status] : answers)
        host().faults().command[key] = {Fault::persistent(), status};
    EXPECT_EQ(vt::loadPrograms(kDir), RTNORM);
    for (const auto& [key, status] : answers)
        EXPECT_EQ(host().faults().command[key].fault.fired(), *key ? 1 : 8)
            << vt::platform::toUtf8(key);
    EXPECT_EQ(host().commandLine(),
              L"\tVt_main.lsp...RTNORM\tK_Koty.lsp...RTREJ\tK_koty_otv.lsp...RTERROR"
              L"\tV_vyrobky.lsp...RTNORM");
    EXPECT_EQ(host().events(Event::Kind::Printf).size(), 4u) << "one printf per echo";
    EXPECT_EQ(host().events(Event::Kind::Command).size(), 13u);
}

TEST_F(ProgramsTest, EveryLoadFailingStillRestoresTheEcho) {
    // No such folder: the linker gives nothing back and every load fails.
    EXPECT_EQ(vt::loadPrograms(kDir), RTNORM);
    EXPECT_EQ(host().events(Event::Kind::LinkerLoad)[0].status, RTERROR);
    std::wstring expected;
    int loads = 0;
    for (const Event& e : host().events(Event::Kind::Command)) {
        if (e.detail.rfind(L"(load", 0) != 0) continue;
        EXPECT_EQ(e.status, RTERROR);
        ++loads;
        const std::size_t name = e.detail.rfind(L"\\") + 1;
        expected += L"\t" + e.detail.substr(name, e.detail.size() - name - 6) + L".lsp...RTERROR";
    }
    EXPECT_EQ(loads, 12);
    EXPECT_EQ(host().commandLine(), expected);
    EXPECT_EQ(vt::sim::print(host().sysvar(L"CMDECHO")), L"1");
}

}  // namespace
