// A host that refuses or fails what the start-up and the menu loader ask of
// it: both go on to the end of their steps, leave the library's own state
// as a successful run does, and leak no result buffer (checked by the
// fixture at the end of each case). Every fault is checked to have struck.
#include <set>
#include <string>
#include <vector>

#include "menus/menus.h"
#include "module/exports.h"
#include "platform/utf8.h"
#include "startup/messages.h"
#include "tests/support/plugin_test.h"

namespace {

using vt::sim::Event;
using vt::sim::Fault;

class HostFaultsTest : public vt::test::PluginTest {
  protected:
    void startCase() override {
        PluginTest::startCase();
        setRecord(L"C:\\Vektoma\\");
        host().attachModule(&acrxEntryPoint);
    }

    // Every symbol a normal load sets.
    static std::set<std::wstring> symbolsOfALoad() {
        host().sendLoadRequest();
        std::set<std::wstring> names;
        for (const Event& e : host().events(Event::Kind::PutSym)) names.insert(e.name);
        host().reset();
        host().attachModule(&acrxEntryPoint);
        vt::moduleFlags() = {};
        return names;
    }

    // Every assignment of |symbols| refused.
    static void refuseAssignments(const std::set<std::wstring>& symbols) {
        for (const std::wstring& name : symbols) host().faults().putsym[name] = Fault::persistent();
    }
    // The refusals that struck |times| each.
    static void expectAssignmentsRefused(int times) {
        for (const auto& [name, fault] : host().faults().putsym)
            EXPECT_EQ(fault.fired(), times) << vt::platform::toUtf8(name);
    }

    static std::size_t loadCommands() {
        std::size_t n = 0;
        for (const Event& e : host().events(Event::Kind::Command))
            if (e.detail.rfind(L"(load \"", 0) == 0) ++n;
        return n;
    }
};

// Every assignment refused, every command answered with a status that is
// none of RTNORM, RTREJ and RTERROR, the support module not loadable and
// every sds_invoke failing: the load still submits all twelve programs,
// attempts all 202 assignments, restores the command echo and sets the
// complete flag; the menu loader still requests all five groups.
TEST_F(HostFaultsTest, EverythingRefusedAtLoadAndInTheMenus) {
    const std::set<std::wstring> symbols = symbolsOfALoad();
    ASSERT_EQ(symbols.size(), 193u + 4u + 5u);
    for (const int status : {int{RTCAN}, int{RTFAIL}, int{RTKWORD}, 0, -1, 32767}) {
        const auto row = nextCase("every command answers " + std::to_string(status));
        vt::sim::Faults& faults = host().faults();
        refuseAssignments(symbols);
        faults.command[L""] = {Fault::persistent(), status};
        faults.linker = Fault::persistent();
        faults.invoke = Fault::persistent();

        EXPECT_EQ(host().sendLoadRequest(), 0);
        expectAssignmentsRefused(1);
        EXPECT_EQ(faults.command[L""].fault.fired(), 13);
        EXPECT_EQ(faults.linker.fired(), 1);
        EXPECT_EQ(host().events(Event::Kind::Command).size(), 13u) << "echo off, twelve loads";
        EXPECT_EQ(loadCommands(), 12u);
        EXPECT_EQ(host().commandLine(), L"") << "no status echo for an unusual status";
        EXPECT_EQ(lines(Event::Kind::SetVar), std::vector<std::wstring>{L"setvar CMDECHO 1"});
        const std::vector<Event> putsyms = host().events(Event::Kind::PutSym);
        EXPECT_EQ(putsyms.size(), symbols.size());
        for (const Event& e : putsyms) EXPECT_EQ(e.status, RTERROR) << e.str();
        EXPECT_FALSE(host().symbol(L"GENV"));
        EXPECT_FALSE(host().symbol(L"GKOMPLET"));
        EXPECT_EQ(vt::sim::print(host().eval(L"(GetVTModules)").value), L"(1 0 0 0 0)");

        // GENV set by the user: the menu loader asks for every group,
        // although each request fails.
        host().setSymbol(L"GENV", vt::sim::string(L"C:\\Vektoma"));
        host().transcript().clear();
        EXPECT_TRUE(host().eval(L"(loadVtMenu)").ok);
        const std::vector<Event> invokes = host().events(Event::Kind::Invoke);
        EXPECT_EQ(invokes.size(), 5u);
        for (const Event& e : invokes) EXPECT_EQ(e.status, RTERROR);
        EXPECT_EQ(faults.invoke.fired(), 5);
        EXPECT_TRUE(host().alerts().empty());
    }
}

// A second start-up through sw with the host refusing everything repeats the
// whole sequence; the refused record symbols stay unset.
TEST_F(HostFaultsTest, SwRepeatsEverythingAgainstARefusingHost) {
    const std::set<std::wstring> symbols = symbolsOfALoad();
    refuseAssignments(symbols);
    host().faults().command[L""] = {Fault::persistent(), RTCAN};
    host().sendLoadRequest();
    host().transcript().clear();
    ASSERT_TRUE(host().eval(L"(sw)").ok);
    EXPECT_EQ(loadCommands(), 12u);
    EXPECT_EQ(host().events(Event::Kind::PutSym).size(), 193u + 4u);
    EXPECT_EQ(host().events(Event::Kind::SetVar).size(), 1u);
    EXPECT_FALSE(host().symbol(L"VEKTOMAVER"));
    // Refused at the load and again in sw; the flags are set at the load only.
    const std::set<std::wstring> flags = {L"GKOMPLET", L"GKCE", L"GPOP", L"GVYR", L"GTOOLS"};
    for (const auto& [name, fault] : host().faults().putsym)
        EXPECT_EQ(fault.fired(), flags.count(name) ? 1 : 2) << vt::platform::toUtf8(name);
    EXPECT_EQ(host().faults().command[L""].fault.fired(), 26) << "13 at the load, 13 in sw";
}

// The host runs out of result buffers at every point of a load, a call of
// GetVTModules and a menu request in turn, until a run needs no more than
// the host gives: no crash, no leak, the twelve programs are still
// submitted, and whatever cannot be built is left out. Each round but the
// last meets its fault; the last builds everything.
TEST_F(HostFaultsTest, ResultBuffersRunOutAtEveryPoint) {
    int from = 1;
    for (;; ++from) {
        const auto row = nextCase("lists run out from the " + std::to_string(from) + "th");
        host().faults().buildlist = Fault::persistent(from);
        EXPECT_EQ(host().sendLoadRequest(), 0);
        ASSERT_EQ(loadCommands(), 12u);
        EXPECT_EQ(vt::moduleFlags().complete, 1);
        const auto modules = host().eval(L"(GetVTModules)");
        ASSERT_TRUE(modules.ok);
        host().setSymbol(L"GENV", vt::sim::string(L"C:\\Vektoma"));
        EXPECT_TRUE(host().eval(L"(loadVtMenu)").ok);
        if (host().faults().buildlist.fired() == 0) {
            EXPECT_EQ(vt::sim::print(modules.value), L"(1 0 0 0 0)");
            EXPECT_EQ(host().events(Event::Kind::Invoke).size(), 5u);
            EXPECT_EQ(host().faults().buildlist.calls(), from - 1);
            break;
        }
        ASSERT_LT(from, 1000) << "the lists never stop running out";
    }
    EXPECT_GT(from, 200) << "every assignment needs a list";
}

}  // namespace
