// The host's sds_ functions as the plug-in sees them: result buffers and
// their accounting, symbols, system variables, module calls, commands,
// invocations, the transcript, the injected faults and the dynamic linker.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "host/resbuf.h"
#include "platform/odrx/runtime.h"
#include "platform/path.h"
#include "simhost/simhost.h"
#include "tests/support/drive.h"
#include "tests/support/host_test.h"
#include "tests/support/temp_dir.h"

namespace {

using vt::ResbufList;
using vt::sim::Event;
using vt::sim::Fault;
using vt::sim::Host;
using vt::sim::print;
using vt::sim::ValuePtr;

// What the fake module does on RQSUBR.
std::function<void()> onCall;
// The host is given a plain function pointer, which cannot capture anything, so each test puts its
// behaviour in the global onCall. Requests other than RQSUBR, and calls while onCall is empty, do
// nothing and answer 0.
int fakeEntry(int request) {
    if (request == RQSUBR && onCall) onCall();
    return 0;
}

// Only what the host reads back from a variable argument list can be an
// item of a list built by build and putSymbol.
template <typename... Items>
concept Buildable = requires(Items... items) {
    // The call is only checked for validity and never run. An unsuitable item makes the concept
    // false instead of stopping the build only as long as build turns it away in its declaration,
    // not inside its body.
    vt::build(RTSHORT, items...);
};
static_assert(Buildable<int, short, double, const wchar_t*, wchar_t*, const sds_real*, sds_real*>);
static_assert(Buildable<decltype(RTLB), std::int32_t>);
// long is refused because its width differs between platforms: 32 bits on Windows, 64 on most
// 64-bit POSIX systems. An RTLONG item is therefore passed as std::int32_t.
static_assert(!Buildable<long> && !Buildable<long long> && !Buildable<float> && !Buildable<bool> &&
              !Buildable<unsigned> && !Buildable<std::size_t> && !Buildable<const char*> &&
              !Buildable<std::wstring> && !Buildable<OdString> && !Buildable<std::nullptr_t>);

// The items of the chain are wrapped in one list, so the text has one pair of parentheses more
// than the value: a chain holding the single list (1 2) prints as ((1 2)).
std::wstring printedChain(const sds_resbuf* rb) {
    std::vector<ValuePtr> values;
    if (!vt::sim::fromResbuf(rb, &values)) return L"<malformed>";
    return print(vt::sim::list(values));
}

// Turns events into their text so that a test can compare a whole sequence, order included, in one
// expectation.
std::vector<std::wstring> linesOf(const std::vector<Event>& events) {
    std::vector<std::wstring> out;
    for (const Event& e : events) out.push_back(e.str());
    return out;
}

class SdsTest : public vt::test::HostTest {
  protected:
    // onCall outlives each test and often holds references to a finished test's local variables,
    // so it must be emptied before a module call can reach it again.
    void startCase() override {
        HostTest::startCase();
        onCall = nullptr;
        host().attachModule(&fakeEntry);
    }
};

TEST_F(SdsTest, BuildlistTakesEveryKindAndEveryBufferIsCounted) {
    const double p2[2] = {1.5, 2.5};
    const double p3[3] = {1.0, 2.0, 3.0};
    const long before = host().liveBuffers();
    // Every type code with a value is followed by that value, while RTLB, RTLE, RTNIL and RTT
    // stand alone. That makes ten buffers: six values, the two list marks, nil and T. The closing
    // 0 ends the arguments and takes no buffer.
    sds_resbuf* rb = sds_buildlist(RTSHORT, 7, RTLONG, std::int32_t{100000}, RTREAL, 0.5, RTSTR,
                                   L"text", RTPOINT, p2, RT3DPOINT, p3, RTLB, RTNIL, RTT, RTLE, 0);
    ASSERT_NE(rb, nullptr);
    EXPECT_EQ(host().liveBuffers() - before, 10);
    // Points come back as lists of two or three reals, and the pair RTLB and RTLE as one nested
    // list, so ten buffers read back as seven values.
    EXPECT_EQ(printedChain(rb), L"(7 100000 0.5 \"text\" (1.5 2.5) (1.0 2.0 3.0) (nil T))");
    sds_relrb(rb);
    EXPECT_EQ(host().liveBuffers(), before);

    EXPECT_EQ(sds_buildlist(RTNONE), nullptr);
    // The error comes after a valid first item, so the buffer already made for it has to be
    // released again; the count below checks this.
    EXPECT_EQ(sds_buildlist(RTSHORT, 1, 4242, 5, RTNONE), nullptr) << "unknown type code";
    EXPECT_EQ(host().liveBuffers(), before) << "a refused list leaves nothing behind";

    // A second release of the same list is noticed and ignored.
    const long strays = host().strayReleases();
    sds_resbuf* once = sds_buildlist(RTSHORT, 1, RTNONE);
    sds_relrb(once);
    sds_relrb(once);
    EXPECT_EQ(host().strayReleases(), strays + 1);
    expectStrayReleases(1);
}

TEST_F(SdsTest, SymbolsTakeOneItemOrOneList) {
    EXPECT_EQ(vt::putSymbol(L"GVRS", RTSHORT, 2, RTNONE), RTNORM);
    EXPECT_EQ(vt::putSymbol(L"GFI", RTSTR, L"1", RTNONE), RTNORM);
    // The marks nest: the outer pair encloses two inner lists, (1 1) and (1 4), and the whole
    // counts as the one item that a symbol can take.
    EXPECT_EQ(vt::putSymbol(L"TN-ZABR", RTLB, RTLB, RTSHORT, 1, RTSHORT, 1, RTLE, RTLB, RTSHORT, 1,
                            RTSHORT, 4, RTLE, RTLE, 0),
              RTNORM);
    EXPECT_EQ(host().printedSymbol(L"gvrs"), L"2");
    EXPECT_EQ(host().printedSymbol(L"GFI"), L"\"1\"");
    EXPECT_EQ(host().printedSymbol(L"TN-ZABR"), L"((1 1) (1 4))");

    // Three shapes are refused: two items side by side, a list left open, and a close without an
    // open. In each case the symbol must stay unset, not take the part that could be read.
    EXPECT_EQ(vt::putSymbol(L"TWO", RTSHORT, 1, RTSHORT, 2, RTNONE), RTERROR);
    EXPECT_EQ(vt::putSymbol(L"OPEN", RTLB, RTSHORT, 1, RTNONE), RTERROR);
    EXPECT_EQ(vt::putSymbol(L"CLOSE", RTSHORT, 1, RTLE, RTNONE), RTERROR);
    EXPECT_FALSE(host().symbol(L"TWO") || host().symbol(L"OPEN") || host().symbol(L"CLOSE"));

    // Each read is a fresh copy of the symbol's value, owned by the caller.
    ResbufList a, b;
    ASSERT_EQ(sds_getsym(L"tn-zabr", a.out()), RTNORM);
    ASSERT_EQ(sds_getsym(L"TN-ZABR", b.out()), RTNORM);
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(printedChain(a.get()), L"(((1 1) (1 4)))");

    ResbufList pi, unset;
    ASSERT_EQ(sds_getsym(L"PI", pi.out()), RTNORM);
    ASSERT_NE(pi.get(), nullptr);
    EXPECT_EQ(pi.get()->restype, RTREAL);
    EXPECT_EQ(pi.get()->resval.rreal, std::numbers::pi);
    // Reading an unset symbol succeeds and hands back a null chain, so a caller has to check the
    // pointer as well as the status.
    EXPECT_EQ(sds_getsym(L"NEVER-SET", unset.out()), RTNORM);
    EXPECT_EQ(unset.get(), nullptr);

    // The event keeps the name as the caller wrote it, although lookups such as the one for gvrs
    // above ignore case.
    EXPECT_EQ(linesOf(host().events(Event::Kind::PutSym)).front(), L"putsym GVRS 2");
}

TEST_F(SdsTest, ModuleCallsSeeTheirCodeArgumentsAndResult) {
    // The number given with each name is what sds_getfuncode answers while that function runs. The
    // callback below uses it to tell the two functions apart.
    ASSERT_EQ(sds_defun(L"GetVTModules", 1), RTNORM);
    ASSERT_EQ(sds_defun(L"sw", 3), RTNORM);
    EXPECT_EQ(sds_getfuncode(), RTERROR) << "no call in progress";
    EXPECT_EQ(sds_getargs(), nullptr);

    int code = 0;
    std::wstring args;
    bool fresh = false;
    // Two requests within one call must give separate chains, since each ResbufList releases its
    // own. If both got the same chain, it would be released twice.
    onCall = [&] {
        code = sds_getfuncode();
        ResbufList first(sds_getargs()), second(sds_getargs());
        fresh = first.get() != second.get();
        args = first ? printedChain(first.get()) : L"none";
        // The chain belongs to a temporary that is released at the end of this statement, so
        // sds_retlist must have taken over the values by the time it returns.
        if (code == 1) sds_retlist(vt::build(RTSHORT, 1, RTSHORT, 0, RTNONE).get());
        if (code == 3) sds_retvoid();
    };
    Host::EvalResult listed = host().eval(L"(getvtmodules \"a\" (list 1 2))");
    ASSERT_TRUE(listed.ok);
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(fresh);
    EXPECT_EQ(args, L"(\"a\" (1 2))");
    // Two items handed back become a list, whereas a single item, as in the last call of this
    // test, is the value itself.
    EXPECT_EQ(print(listed.value), L"(1 0)");

    Host::EvalResult none = host().eval(L"(sw)");
    ASSERT_TRUE(none.ok);
    EXPECT_EQ(args, L"none");
    // sds_retvoid is not the same as handing back nothing: it sets noValue and leaves the value
    // empty, while a call that hands back nothing yields an ordinary nil.
    EXPECT_TRUE(none.noValue);
    EXPECT_FALSE(none.value);

    onCall = [] {};  // hands back nothing: the call's value is nil
    Host::EvalResult nothing = host().eval(L"(sw)");
    ASSERT_TRUE(nothing.ok);
    EXPECT_FALSE(nothing.noValue);
    EXPECT_EQ(print(nothing.value), L"nil");

    // A single item handed back is the value itself.
    onCall = [] { sds_retlist(vt::build(RTSTR, L"x", RTNONE).get()); };
    EXPECT_EQ(print(host().eval(L"(sw)").value), L"\"x\"");
    EXPECT_EQ(sds_retvoid(), RTERROR) << "outside a call";
}

TEST_F(SdsTest, CommandsEvaluateTheirExpression) {
    EXPECT_EQ(sds_command(RTSTR, L"(setvar \"CMDECHO\" 0)", RTNONE), RTNORM);
    EXPECT_EQ(print(host().sysvar(L"cmdecho")), L"0");
    EXPECT_EQ(sds_command(RTSTR, L"(no-such-function)", RTNONE), RTERROR);
    // An expression that cannot be read and one that fails when evaluated both answer RTERROR. A
    // request that does not carry a string is turned away with RTREJ.
    EXPECT_EQ(sds_command(RTSTR, L"(list 1", RTNONE), RTERROR);
    EXPECT_EQ(sds_command(RTSHORT, 1, RTNONE), RTREJ);

    // A command fault is stored under a piece of text that the command contains, together with the
    // status to answer when it strikes. The struck command is not evaluated but still recorded.
    auto& faults = host().faults().command;
    faults[L"K_Koty.des"] = {Fault::once(), RTREJ};
    EXPECT_EQ(sds_command(RTSTR, L"(load \"C:\\\\P\\\\K_Koty.des\")", RTNONE), RTREJ);
    faults[L""] = {Fault::persistent(), 4711};
    EXPECT_EQ(sds_command(RTSTR, L"(setvar \"CMDECHO\" 1)", RTNONE), 4711);
    EXPECT_EQ(print(host().sysvar(L"CMDECHO")), L"0") << "not evaluated";
    // The fault for K_Koty.des was used up above. Its key still matches, so the persistent fault
    // under the empty key is not tried, and RTERROR comes from really evaluating the load.
    EXPECT_EQ(sds_command(RTSTR, L"(load \"K_Koty.des\")", RTNONE), RTERROR)
        << "a key whose fault has struck lets the command be evaluated";
    EXPECT_EQ(faults[L"K_Koty.des"].fault.fired(), 1);
    EXPECT_EQ(faults[L""].fault.fired(), 1) << "tried only when no key matches";

    const std::vector<Event> commands = host().events(Event::Kind::Command);
    // All seven requests are recorded, the refused and struck ones included. Index 4 is the load
    // that the K_Koty.des fault answered with RTREJ.
    ASSERT_EQ(commands.size(), 7u);
    EXPECT_EQ(commands[0].str(), L"command (setvar \"CMDECHO\" 0)");
    EXPECT_EQ(commands[1].status, RTERROR);
    EXPECT_EQ(commands[4].status, RTREJ);
}

TEST_F(SdsTest, InvokeCallsALispFunctionWithTheListItems) {
    ASSERT_TRUE(
        host().eval(L"(defun loadMenuExt (dir group menus) (list group (length menus)))").ok);
    // The first string names the function and the rest are its arguments. The items between RTLB
    // and RTLE form one argument, so the function gets three, and the length of menus is 2.
    ResbufList call = vt::build(RTSTR, L"loadMenuExt", RTSTR, L"C:\\Apps\\Vektoma\\", RTSTR,
                                L"VEKTOMA", RTLB, RTSTR, L"m1", RTSTR, L"m2", RTLE, RTNONE);
    ResbufList result;
    ASSERT_EQ(sds_invoke(call.get(), result.out()), RTNORM);
    EXPECT_EQ(printedChain(result.get()), L"((\"VEKTOMA\" 2))");
    EXPECT_EQ(
        host().events(Event::Kind::Invoke).back().str(),
        L"invoke (\"loadMenuExt\" \"C:\\\\Apps\\\\Vektoma\\\\\" \"VEKTOMA\" (\"m1\" \"m2\"))");

    ResbufList missing = vt::build(RTSTR, L"undefinedFn", RTNONE);
    // result still holds the chain of the successful call. After a failure it has to be null, or a
    // caller could take the old answer for the new one.
    EXPECT_EQ(sds_invoke(missing.get(), result.out()), RTERROR);
    EXPECT_EQ(result.get(), nullptr);
    ResbufList wrongArity = vt::build(RTSTR, L"loadMenuExt", RTNONE);
    EXPECT_EQ(sds_invoke(wrongArity.get(), result.out()), RTERROR);

    host().faults().invoke = Fault::once();
    // This is the very call that succeeded above, so the failure can only come from the injected
    // fault.
    EXPECT_EQ(sds_invoke(call.get(), result.out()), RTERROR);
    EXPECT_EQ(result.get(), nullptr);
    EXPECT_EQ(host().faults().invoke.fired(), 1);
}

TEST_F(SdsTest, SystemVariablesThroughTheCallersBuffer) {
    // The caller provides the buffer and sds_getvar fills it in place, unlike sds_getsym, which
    // hands over a new chain that the caller must release.
    sds_resbuf rb{};
    ASSERT_EQ(sds_getvar(L"CMDECHO", &rb), RTNORM);
    EXPECT_EQ(rb.restype, RTSHORT);
    EXPECT_EQ(rb.resval.rint, 1);

    sds_resbuf zero{};
    zero.restype = RTSHORT;
    zero.resval.rint = 0;
    EXPECT_EQ(sds_setvar(L"cmdecho", &zero), RTNORM);
    EXPECT_EQ(print(host().sysvar(L"CMDECHO")), L"0");
    EXPECT_EQ(sds_setvar(L"NOSUCHVAR", &zero), RTERROR);

    host().faults().getvar = Fault::once();
    sds_resbuf untouched{};
    // The odd type is a marker: if it is still there after the failed call, the caller's buffer
    // was left alone.
    untouched.restype = 1234;
    EXPECT_EQ(sds_getvar(L"CMDECHO", &untouched), RTERROR);
    EXPECT_EQ(untouched.restype, 1234);
    EXPECT_EQ(host().faults().getvar.fired(), 1);
    // Failed calls are recorded too. The refused setvar shows the value it was given, while the
    // struck getvar has no value to show.
    EXPECT_EQ(linesOf(host().transcript()),
              (std::vector<std::wstring>{L"getvar CMDECHO 1", L"setvar cmdecho 0",
                                         L"setvar NOSUCHVAR 0", L"getvar CMDECHO"}));
}

// A fault strikes the call it names, once or from then on, and counts what
// it struck.
TEST(FaultTest, StrikesOnceOrFromThenOn) {
    const struct {
        const char* what;
        Fault fault;
        std::vector<bool> strikes;  // for six calls
    } cases[] = {
        {"never", Fault(), {false, false, false, false, false, false}},
        {"once, at the first", Fault::once(), {true, false, false, false, false, false}},
        {"once, at the third", Fault::once(3), {false, false, true, false, false, false}},
        {"from the first on", Fault::persistent(), {true, true, true, true, true, true}},
        {"from the fourth on", Fault::persistent(4), {false, false, false, true, true, true}},
    };
    // Each case is copied because strikes() changes the fault it is called on and the table is
    // const.
    for (auto c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<bool> struck;
        // Every call to strikes() counts as one attempt: Fault::once(3) answers false, false, true
        // and then false for good, while Fault::persistent(4) lets three calls pass and strikes
        // the other three of the six.
        for (int i = 0; i < 6; ++i) struck.push_back(c.fault.strikes());
        EXPECT_EQ(struck, c.strikes);
        EXPECT_EQ(c.fault.fired(), std::count(c.strikes.begin(), c.strikes.end(), true));
        // A default Fault is not set and does not even count its calls, so it answers 0 here where
        // the others answer 6.
        EXPECT_EQ(c.fault.calls(), c.fault.set() ? 6 : 0);
    }
}

// Each fault of the host: what the call answers when it is struck, and that
// the fault counts only the calls it concerns.
TEST_F(SdsTest, InjectedFaults) {
    vt::sim::Faults& faults = host().faults();
    // The number is the first call to be struck, so the definition of a succeeds and those of b
    // and c fail. A result of 0 means failure here.
    faults.defun = Fault::persistent(2);
    EXPECT_NE(sds_defun(L"a", 0), 0);
    EXPECT_EQ(sds_defun(L"b", 1), 0);
    EXPECT_EQ(sds_defun(L"c", 2), 0);
    EXPECT_EQ(host().moduleFunctions().size(), 1u);
    EXPECT_EQ(faults.defun.fired(), 2);

    faults.putsym[L"GKCE"] = Fault::persistent();
    EXPECT_EQ(vt::putSymbol(L"gkce", RTSHORT, 1, RTNONE), RTERROR);
    EXPECT_EQ(vt::putSymbol(L"GPOP", RTSHORT, 1, RTNONE), RTNORM);
    EXPECT_FALSE(host().symbol(L"GKCE"));
    EXPECT_EQ(faults.putsym[L"GKCE"].calls(), 1) << "only the calls for its symbol";

    host().setSymbol(L"GENV", vt::sim::string(L"C:\\Apps"));
    // A getsym fault carries a value. With null the request fails; with a value, as for PI below,
    // it succeeds and answers that value instead of the symbol's own. The key matches whatever its
    // case.
    faults.getsym[L"genv"] = {Fault::once(), nullptr};
    ResbufList out;
    EXPECT_EQ(sds_getsym(L"GENV", out.out()), RTERROR);
    EXPECT_EQ(out.get(), nullptr);
    ASSERT_EQ(sds_getsym(L"GENV", out.out()), RTNORM) << "struck once";
    EXPECT_EQ(printedChain(out.get()), L"(\"C:\\\\Apps\")");
    faults.getsym[L"PI"] = {Fault::persistent(), vt::sim::integer(3)};
    ASSERT_EQ(sds_getsym(L"pi", out.out()), RTNORM);
    EXPECT_EQ(out.get()->restype, RTSHORT);
    EXPECT_EQ(faults.getsym[L"genv"].fault.fired(), 1);
    EXPECT_EQ(faults.getsym[L"PI"].fault.fired(), 1);

    faults.buildlist = Fault::persistent(2);
    ResbufList first = vt::build(RTSHORT, 1, RTNONE);
    EXPECT_TRUE(first);
    EXPECT_FALSE(vt::build(RTSHORT, 2, RTNONE));
    // putSymbol builds its list through the same function, so it is the third build and the second
    // to be struck, and it reports the failure as RTERROR.
    EXPECT_EQ(vt::putSymbol(L"X", RTSHORT, 3, RTNONE), RTERROR);
    EXPECT_EQ(faults.buildlist.fired(), 2);
}

TEST_F(SdsTest, LoadRequestCarriesTheInjectedArguments) {
    // The plus sign turns the lambda into a plain function pointer, the form attachModule is given
    // elsewhere. This entry replaces fakeEntry for the rest of the test.
    host().attachModule(+[](int request) {
        if (request == RQLOAD) {
            ResbufList args(sds_getargs());
            sds_printf(args ? L"args" : L"none");
            sds_getfuncode();
        }
        return 0;
    });
    host().sendLoadRequest();
    host().faults().argsDuringLoad = vt::sim::list({vt::sim::integer(1), vt::sim::string(L"x")});
    host().sendLoadRequest();
    // The first load request finds no arguments and prints none, the second finds the injected
    // list and prints args. The command line joins both without a separator.
    EXPECT_EQ(host().commandLine(), L"noneargs");
    EXPECT_EQ(
        linesOf(host().transcript()),
        (std::vector<std::wstring>{L"getargs nil", L"printf none", L"getfuncode -5001",
                                   L"getargs (1 \"x\")", L"printf args", L"getfuncode -5001"}));
}

TEST_F(SdsTest, LinkerLoadsExistingModuleFilesAndCountsReferences) {
    namespace fs = std::filesystem;
    const vt::test::TempDir temp;
    const fs::path& dir = temp.path();
    fs::create_directories(dir / "Prgs");
    // The content is no real library: the simulated linker only needs the file to exist, as the
    // missing name below shows by failing.
    std::ofstream(dir / "Prgs" / "modos8.dll") << "module";
    // One name as the plug-in forms it, every backslash doubled; one plain.
    const std::wstring drive = vt::test::driveName('L', dir);
    const OdString name(std::wstring_view(vt::test::lispEscaped(drive + L"\\Prgs\\modos8.dll")));
    const OdString missing(std::wstring_view(drive + L"\\Prgs\\none.dll"));
    {
        // The inner block matters: the module pointer gives up its reference at the closing brace,
        // which takes the count from 1 back to 0.
        OdRxModulePtr module = odrxDynamicLinker()->loadModule(name, true);
        ASSERT_TRUE(module);
        EXPECT_EQ(host().linkedModuleRefs(), 1);
    }
    EXPECT_EQ(host().linkedModuleRefs(), 0);
    EXPECT_FALSE(odrxDynamicLinker()->loadModule(missing, false));
    // The name is the one that loaded a moment ago, so only the fault can make it fail, and no
    // reference may be left behind.
    host().faults().linker = Fault::once();
    EXPECT_FALSE(odrxDynamicLinker()->loadModule(name, true));
    EXPECT_EQ(host().faults().linker.fired(), 1);
    EXPECT_EQ(host().linkedModuleRefs(), 0);
    // The number at the end is the flag passed to loadModule, not the outcome: the last load was
    // struck by the fault and still shows 1.
    EXPECT_EQ(linesOf(host().events(Event::Kind::LinkerLoad)),
              (std::vector<std::wstring>{L"linkerload " + std::wstring(name.view()) + L" 1",
                                         L"linkerload " + std::wstring(missing.view()) + L" 0",
                                         L"linkerload " + std::wstring(name.view()) + L" 1"}));
}

// A value of 2^40 atoms in 40 lists: each list holds the one before twice.
ValuePtr doubled(int times) {
    // Both items of each list point to the same earlier value, so memory grows by one list a step
    // while the expanded size doubles. doubled(3) is three lists that print as eight atoms.
    ValuePtr v = vt::sim::integer(1);
    for (int i = 0; i < times; ++i) v = vt::sim::list({v, v});
    return v;
}

TEST_F(SdsTest, ARequestThatRunsOutOfMemoryFailsTheWholeCall) {
    // Too large to hand out as result buffers: as arguments, a symbol's
    // value or a function's result. The call fails whatever the module
    // hands back, and what it asks after the failure is refused.
    struct Case {
        const char* name;
        const wchar_t* form;
        std::function<bool()> ask;  // the request that runs out; true when refused as it should
    };
    // Each case meets the large value on a different path: handed to the module as an argument,
    // read from a symbol, or returned by a Lisp function the module invokes. A refusal must also
    // leave the output pointer null.
    const Case cases[] = {
        {"arguments", L"(sw big)", [] { return sds_getargs() == nullptr; }},
        {"symbol", L"(sw)",
         [] {
             sds_resbuf* value = nullptr;
             return sds_getsym(L"big", &value) == RTERROR && value == nullptr;
         }},
        {"invoked function", L"(sw)",
         [] {
             sds_resbuf* result = nullptr;
             const int status = sds_invoke(vt::build(RTSTR, L"give", RTNONE).get(), &result);
             return status == RTERROR && result == nullptr;
         }},
    };
    for (const Case& c : cases) {
        const auto row = nextCase(c.name);
        ASSERT_EQ(sds_defun(L"sw", 3), RTNORM);
        host().setSymbol(L"big", doubled(40));
        ASSERT_TRUE(host().eval(L"(defun give () big)").ok);
        bool refused = false;
        // Both start at 0, which is not RTERROR, so the checks below fail if the module was never
        // called.
        int putsym = 0, alert = 0;
        // The order is the point of the test. The request that runs out comes first; the putsym
        // and the alert after it must then be refused, and the well-formed result handed back last
        // must not turn the failed call into a success.
        onCall = [&] {
            refused = c.ask();
            putsym = sds_putsym(L"after", vt::build(RTSHORT, 1, RTNONE).get());
            alert = sds_alert(L"after");
            sds_retlist(vt::build(RTSHORT, 0, RTSHORT, 0, RTNONE).get());
        };
        Host::EvalResult r = host().eval(c.form);
        EXPECT_TRUE(refused);
        EXPECT_FALSE(r.ok) << "answered " << vt::platform::toUtf8(print(r.value));
        EXPECT_EQ(r.error, L"out of memory");
        EXPECT_EQ(putsym, RTERROR);
        EXPECT_EQ(alert, RTERROR);
        EXPECT_FALSE(host().symbol(L"after"));
        EXPECT_TRUE(host().alerts().empty());
        host().setSymbol(L"big", nullptr);
    }
}

TEST_F(SdsTest, EveryPrintingFunctionRefusesAValueTooLargeToPrintAlike) {
    // The value stands for 2^60 atoms, so its text can never be completed. The refusal has to come
    // before the first character is written, or the command line would keep a fragment.
    for (const wchar_t* form : {L"(princ big)", L"(prin1 big)", L"(print big)"}) {
        const auto row = nextCase(vt::platform::toUtf8(form));
        host().setSymbol(L"big", doubled(60));
        Host::EvalResult r = host().eval(form);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, vt::sim::kTooLargeToPrint);
        EXPECT_EQ(host().commandLine(), L"") << "nothing of it is written";
    }
    std::wstring text;
    EXPECT_FALSE(vt::sim::tryPrint(doubled(60), &text));
    // Shared parts that print small enough print whole.
    EXPECT_TRUE(vt::sim::tryPrint(doubled(3), &text));
    // Three doublings give eight ones in nested pairs. Sharing alone is no reason to refuse; what
    // counts is the size of the printed text.
    EXPECT_EQ(text, L"(((1 1) (1 1)) ((1 1) (1 1)))");
}

TEST_F(SdsTest, ACancelledEvaluationEndsWithItsModuleCallDiscarded) {
    ASSERT_EQ(sds_defun(L"sw", 3), RTNORM);
    int command = 0;
    // The cancellation is requested in the middle of the module call. The command after it is
    // refused and the result handed back is thrown away, so a stays unset and the progn never gets
    // to c.
    onCall = [&] {
        Host::cancel();  // as Ctrl-C does while the module works
        command = sds_command(RTSTR, L"(setq b 1)", RTNONE);
        sds_retlist(vt::build(RTSHORT, 1, RTNONE).get());
    };
    Host::EvalResult r = host().eval(L"(progn (setq a (sw)) (setq c 1))");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, L"Function cancelled");
    EXPECT_EQ(command, RTERROR) << "a command of the cancelled call does not run";
    EXPECT_FALSE(host().symbol(L"a"));
    EXPECT_FALSE(host().symbol(L"b"));
    EXPECT_FALSE(host().symbol(L"c"));
    // If the request stayed pending, it would also end the next evaluation, which the last line of
    // this test expects to succeed.
    EXPECT_FALSE(Host::cancelRequested()) << "the cancellation ended with the evaluation";
    onCall = nullptr;
    EXPECT_TRUE(host().eval(L"(setq c 2)").ok);
}

TEST_F(SdsTest, RecordsAreKeptOnlyWhenAsked) {
    host().keepRecords(false);
    std::wstring shown;
    // One sink serves the command line, alerts and failures alike, so shown gives the order across
    // all three, with a bar marking where each piece ends.
    auto sink = [&](std::wstring_view t) { shown += std::wstring(t) + L"|"; };
    host().setOutput(sink, sink, sink);
    ASSERT_EQ(sds_defun(L"sw", 3), RTNORM);
    // Each of these calls would normally leave a record. With records off the sinks still receive
    // the text, but nothing is kept in the host.
    onCall = [] {
        sds_printf(L"printed");
        sds_alert(L"alerted");
        sds_fail(L"failed");
        ResbufList args(sds_getargs());
        sds_retvoid();
    };
    ASSERT_TRUE(host().eval(L"(progn (sw 1) (princ \"text\"))").ok);
    // The text written by princ comes to the same sink as the module's sds_printf, and last,
    // because progn evaluates its forms in order.
    EXPECT_EQ(shown, L"printed|alerted|failed|text|");
    EXPECT_TRUE(host().transcript().empty());
    EXPECT_EQ(host().commandLine(), L"");
    EXPECT_TRUE(host().alerts().empty());
    EXPECT_TRUE(host().failures().empty());
}

TEST_F(SdsTest, AlertsFailuresAndPrintfGoToTheirSinks) {
    std::wstring commandLine, alerts, fails;
    host().setOutput([&](std::wstring_view t) { commandLine += t; },
                     [&](std::wstring_view t) { alerts += std::wstring(t) + L"|"; },
                     [&](std::wstring_view t) { fails += std::wstring(t) + L"|"; });
    // The percent signs are deliberate: no further arguments are passed, so treating the text as a
    // format would read values that are not there.
    sds_printf(L"\tVt_main.lsp...RTNORM %s %d");
    sds_alert(L"Chybn\u00e9 vstupn\u00ed parametry.");
    sds_fail(L"Invalid function code.");
    EXPECT_EQ(commandLine, L"\tVt_main.lsp...RTNORM %s %d") << "written as it stands";
    EXPECT_EQ(alerts, L"Chybn\u00e9 vstupn\u00ed parametry.|");
    EXPECT_EQ(fails, L"Invalid function code.|");
    EXPECT_EQ(host().alerts().size(), 1u);
    // The transcript keeps the calls in the order they were made, whichever sink they went to, and
    // leaves the leading tab as it is.
    EXPECT_EQ(linesOf(host().transcript()),
              (std::vector<std::wstring>{L"printf \tVt_main.lsp...RTNORM %s %d",
                                         L"alert Chybn\u00e9 vstupn\u00ed parametry.",
                                         L"fail Invalid function code."}));
}

}  // namespace
