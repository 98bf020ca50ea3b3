// The start-up sequence: the installation record, the paths formed from it,
// what is published and in which order, and the refusals.
#include <cstdint>
#include <string>
#include <vector>

#include "module/exports.h"
#include "platform/utf8.h"
#include "startup/messages.h"
#include "tests/support/plugin_test.h"

namespace {

using vt::sim::Event;

const std::wstring kRecordMessage =
    L"\nNelze na\u010d\u00edst instala\u010dn\u00ed z\u00e1znam z registru: "
    L"HKEY_LOCAL_MACHINE\\Software\\Vektoma\\Bricscad_v10\\Vektoma";

class StartupTest : public vt::test::PluginTest {
  protected:
    void startCase() override {
        PluginTest::startCase();
        host().attachModule(&acrxEntryPoint);
    }
    // Commands, defaults and record symbols: what a successful sequence does.
    static bool anythingDone() {
        return !host().events(Event::Kind::Command).empty() ||
               !host().events(Event::Kind::PutSym).empty() ||
               !host().events(Event::Kind::LinkerLoad).empty() ||
               !host().events(Event::Kind::SetVar).empty();
    }
};

TEST_F(StartupTest, LoadPublishesRecordThenFlags) {
    setRecord(L"C:\\Apps\\Vektoma\\", L"Jan Novak", L"Projekce s.r.o.", L"10.2");
    host().sendLoadRequest();

    std::vector<std::wstring> putsyms = lines(Event::Kind::PutSym);
    ASSERT_EQ(putsyms.size(), 193u + 4u + 5u);
    const std::vector<std::wstring> tail(putsyms.end() - 9, putsyms.end());
    EXPECT_EQ(tail, (std::vector<std::wstring>{
                        L"putsym GENV \"C:\\\\Apps\\\\Vektoma\"", L"putsym LG3 \"Jan Novak\"",
                        L"putsym LG4 \"Projekce s.r.o.\"", L"putsym VEKTOMAVER \"10.2\"",
                        L"putsym GKOMPLET 1", L"putsym GKCE 0", L"putsym GPOP 0", L"putsym GVYR 0",
                        L"putsym GTOOLS 0"}));
    // The programs come before the defaults, the defaults before the record.
    const std::vector<Event>& all = host().transcript();
    std::size_t lastSetVar = 0, firstPutSym = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].kind == Event::Kind::SetVar) lastSetVar = i;
        if (all[i].kind == Event::Kind::PutSym && firstPutSym == 0) firstPutSym = i;
    }
    EXPECT_LT(lastSetVar, firstPutSym);
    EXPECT_EQ(host().events(Event::Kind::Command).size(), 13u) << "echo off and twelve loads";
    EXPECT_TRUE(host().commandLine().find(L"Nelze") == std::wstring::npos);

    auto modules = host().eval(L"(GetVTModules)");
    ASSERT_TRUE(modules.ok);
    EXPECT_EQ(vt::sim::print(modules.value), L"(1 0 0 0 0)");
}

// The installation root loses every trailing backslash; the programs
// directory is "Path" + "Prgs\" with every backslash doubled, no separator
// added.
TEST_F(StartupTest, RootAndProgramsDirectoryFromPath) {
    struct Case {
        std::wstring path, root, programs;
    } cases[] = {
        {L"C:\\Apps\\Vektoma\\", L"C:\\Apps\\Vektoma", L"C:\\\\Apps\\\\Vektoma\\\\Prgs\\\\"},
        {L"C:\\Apps\\Vektoma", L"C:\\Apps\\Vektoma", L"C:\\\\Apps\\\\VektomaPrgs\\\\"},
        {L"C:\\Apps\\Vektoma\\\\", L"C:\\Apps\\Vektoma", L"C:\\\\Apps\\\\Vektoma\\\\\\\\Prgs\\\\"},
        {L"\\\\", L"", L"\\\\\\\\Prgs\\\\"},
    };
    for (const Case& c : cases) {
        const auto row = nextCase(vt::platform::toUtf8(c.path));
        setRecord(c.path);
        EXPECT_EQ(vt::sw(nullptr), RTNORM);
        ASSERT_TRUE(host().symbol(L"GENV"));
        EXPECT_EQ(host().symbol(L"GENV")->text, c.root);
        const auto loads = host().events(Event::Kind::LinkerLoad);
        ASSERT_EQ(loads.size(), 1u);
        EXPECT_EQ(loads[0].name, c.programs + L"modos8.dll");
        EXPECT_EQ(loads[0].detail, L"1");
        const auto commands = host().events(Event::Kind::Command);
        ASSERT_FALSE(commands.empty());
        EXPECT_EQ(commands.back().detail, L"(load \"" + c.programs + L"V_vyrobky.des\")");
    }
}

// Values of up to 127 characters fit the stated buffer; longer ones, and a
// missing value, fail the read, and then nothing is loaded, set or
// published, and the key is closed (checked at the end of each case).
TEST_F(StartupTest, ValueLengthLimit) {
    struct Case {
        const wchar_t* value;
        int length;  // -1: the value is missing
        bool read;
    } cases[] = {
        {L"Path", 127, true},      {L"Path", 128, false},    {L"UserName", 127, true},
        {L"UserName", 200, false}, {L"CurrVer", 200, false}, {L"CurrVer", -1, false},
    };
    for (const Case& c : cases) {
        const auto row = nextCase(vt::platform::toUtf8(c.value) + " " +
                                  (c.length < 0 ? "missing" : std::to_string(c.length)));
        setRecord(L"C:\\Vektoma\\");
        const std::wstring text(c.length < 0 ? 0 : static_cast<std::size_t>(c.length), L'x');
        if (c.length >= 0) {
            host().registry().setString(vt::test::kRecordKey, c.value, text);
        } else {
            host().registry().removeKey(vt::test::kRecordKey);
            for (const wchar_t* name : {L"Path", L"UserName", L"Company", L"CurrVer"})
                if (name != std::wstring(c.value))
                    host().registry().setString(vt::test::kRecordKey, name, L"C:\\Vektoma\\");
        }
        const int answer = vt::sw(nullptr);
        if (c.read) {
            EXPECT_EQ(answer, RTNORM);
            const wchar_t* symbol = std::wstring(c.value) == L"Path" ? L"GENV" : L"LG3";
            ASSERT_TRUE(host().symbol(symbol));
            EXPECT_EQ(host().symbol(symbol)->text, text);
        } else {
            EXPECT_EQ(answer, RTERROR);
            EXPECT_FALSE(anythingDone());
            EXPECT_EQ(vt::moduleFlags().complete, 0);
            EXPECT_EQ(host().commandLine(), kRecordMessage);
        }
    }
}

// Without the key the load publishes the flags as they stand and tells the
// user why nothing was loaded; a later sw sets the complete flag, which
// GetVTModules shows at once while the GKOMPLET symbol keeps its load value.
TEST_F(StartupTest, MissingKeyAtLoadThenSw) {
    host().sendLoadRequest();
    EXPECT_EQ(host().commandLine(), kRecordMessage);
    EXPECT_EQ(lines(Event::Kind::PutSym),
              (std::vector<std::wstring>{L"putsym GKOMPLET 0", L"putsym GKCE 0", L"putsym GPOP 0",
                                         L"putsym GVYR 0", L"putsym GTOOLS 0"}));
    EXPECT_TRUE(host().events(Event::Kind::Command).empty());
    EXPECT_TRUE(host().alerts().empty());
    EXPECT_EQ(vt::sim::print(host().eval(L"(GetVTModules)").value), L"(0 0 0 0 0)");

    setRecord(L"C:\\Vektoma\\");
    for (int run = 1; run <= 2; ++run) {
        host().transcript().clear();
        ASSERT_TRUE(host().eval(L"(sw)").ok);
        EXPECT_EQ(host().events(Event::Kind::Command).size(), 13u) << "run " << run;
        EXPECT_EQ(names(Event::Kind::PutSym).back(), L"VEKTOMAVER");
        EXPECT_TRUE(host().events(Event::Kind::RetList).empty() &&
                    host().events(Event::Kind::RetVoid).empty())
            << "sw sets no value of its own";
    }
    EXPECT_EQ(vt::sim::print(host().eval(L"(GetVTModules)").value), L"(1 0 0 0 0)");
    EXPECT_EQ(printed(L"GKOMPLET"), L"0");
}

// Refused arguments: one alert, no other effect.
TEST_F(StartupTest, ArgumentsAreRefused) {
    struct Case {
        const wchar_t* source;  // null: the load request with an argument
        const wchar_t* alert;
    } cases[] = {
        {L"(sw 1)", vt::kBadArgumentsGprk},
        {L"(GetVTModules \"x\")", vt::kBadArguments},
        {nullptr, vt::kBadArguments},
    };
    for (const Case& c : cases) {
        const auto row = nextCase(c.source ? vt::platform::toUtf8(c.source) : "load request");
        setRecord(L"C:\\Vektoma\\");
        if (c.source == nullptr) {
            host().faults().argsDuringLoad = vt::sim::integer(1);
            host().sendLoadRequest();
            host().faults().argsDuringLoad = nullptr;
        } else {
            host().sendLoadRequest();
            host().transcript().clear();
            auto result = host().eval(c.source);
            ASSERT_TRUE(result.ok);
            EXPECT_TRUE(vt::sim::isNil(result.value)) << "no Lisp value";
        }
        EXPECT_EQ(host().alerts(), std::vector<std::wstring>{c.alert});
        for (const Event& e : host().transcript())
            EXPECT_TRUE(e.kind == Event::Kind::GetFuncode || e.kind == Event::Kind::GetArgs ||
                        e.kind == Event::Kind::Alert || e.kind == Event::Kind::Defun)
                << e.str();
    }
}

}  // namespace
