// A host that refuses or fails what the start-up and the menu loader ask of
// it: both go on to the end of their steps, leave the library's own state
// as a successful run does, and leak no result buffer (checked by the
// fixture at the end of each test).
#include <set>
#include <string>
#include <vector>

#include "menus/menus.h"
#include "module/exports.h"
#include "startup/messages.h"
#include "tests/startup/fixture.h"

namespace {

using vt::sim::Event;

class HostFaultsTest : public vt::test::HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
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
        SCOPED_TRACE(status);
        SetUp();
        host().faults().refusePutsym = symbols;
        host().faults().everyCommandStatus = status;
        host().faults().linkerFails = true;
        host().faults().invokeFails = true;

        EXPECT_EQ(host().sendLoadRequest(), 0);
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
        EXPECT_TRUE(host().alerts().empty());
    }
}

// A second start-up through sw with the host refusing everything repeats the
// whole sequence; the refused record symbols stay unset.
TEST_F(HostFaultsTest, SwRepeatsEverythingAgainstARefusingHost) {
    const std::set<std::wstring> symbols = symbolsOfALoad();
    host().faults().refusePutsym = symbols;
    host().faults().everyCommandStatus = RTCAN;
    host().sendLoadRequest();
    host().transcript().clear();
    ASSERT_TRUE(host().eval(L"(sw)").ok);
    EXPECT_EQ(loadCommands(), 12u);
    EXPECT_EQ(host().events(Event::Kind::PutSym).size(), 193u + 4u);
    EXPECT_EQ(host().events(Event::Kind::SetVar).size(), 1u);
    EXPECT_FALSE(host().symbol(L"VEKTOMAVER"));
}

// The host runs out of result buffers at every point of a load, a call of
// GetVTModules and a menu request in turn, until a run needs no more than
// the host gives: no crash, no leak, the twelve programs are still
// submitted, and whatever cannot be built is left out.
TEST_F(HostFaultsTest, ResultBuffersRunOutAtEveryPoint) {
    bool complete = false;
    int from = 1;
    for (; from < 1000 && !complete; ++from) {
        SCOPED_TRACE(from);
        SetUp();
        host().faults().buildlistFailsFrom = from;
        EXPECT_EQ(host().sendLoadRequest(), 0);
        ASSERT_EQ(loadCommands(), 12u);
        EXPECT_EQ(vt::moduleFlags().complete, 1);
        const auto modules = host().eval(L"(GetVTModules)");
        ASSERT_TRUE(modules.ok);
        host().setSymbol(L"GENV", vt::sim::string(L"C:\\Vektoma"));
        EXPECT_TRUE(host().eval(L"(loadVtMenu)").ok);
        EXPECT_EQ(host().liveBuffers(), 0);
        complete = vt::sim::print(modules.value) == L"(1 0 0 0 0)" &&
                   host().events(Event::Kind::Invoke).size() == 5u;
    }
    EXPECT_TRUE(complete);
    EXPECT_GT(from, 200) << "every assignment needs a list";
}

}  // namespace
