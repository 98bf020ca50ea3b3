// The defaults tables as the host receives them: kinds, the computed and
// structured entries, the unusual texts, PI, refusals.
#include "startup/defaults.h"

#include <map>
#include <set>
#include <string>
#include <vector>

#include "startup/messages.h"
#include "tests/support/plugin_test.h"

namespace {

using vt::sim::Event;
using vt::sim::Fault;
using vt::sim::Value;

class DefaultsTest : public vt::test::PluginTest {
  protected:
    static double realOf(const wchar_t* symbol) {
        vt::sim::ValuePtr v = host().symbol(symbol);
        EXPECT_TRUE(v && v->kind == Value::Kind::Real) << symbol;
        return v ? v->real : 0.0;
    }
    static std::wstring textOf(const wchar_t* symbol) {
        vt::sim::ValuePtr v = host().symbol(symbol);
        EXPECT_TRUE(v && v->kind == Value::Kind::Str) << symbol;
        return v ? v->text : L"";
    }
};

TEST_F(DefaultsTest, KindsPerTable) {
    EXPECT_EQ(vt::setAllDefaults(L"C:\\\\Vt\\\\Prgs\\\\"), 1);
    const std::vector<std::wstring> assigned = names(Event::Kind::PutSym);
    ASSERT_EQ(assigned.size(), 193u);
    EXPECT_EQ(std::set<std::wstring>(assigned.begin(), assigned.end()).size(), 193u)
        << "no symbol twice";

    std::map<Value::Kind, int> construction, room;
    for (std::size_t i = 0; i < 172; ++i) ++construction[host().symbol(assigned[i])->kind];
    EXPECT_EQ(construction, (std::map<Value::Kind, int>{{Value::Kind::Int, 98},
                                                        {Value::Kind::Str, 69},
                                                        {Value::Kind::Real, 4},
                                                        {Value::Kind::List, 1}}));
    for (std::size_t i = 172; i < 186; ++i) ++room[host().symbol(assigned[i])->kind];
    EXPECT_EQ(room, (std::map<Value::Kind, int>{{Value::Kind::Int, 2}, {Value::Kind::Str, 12}}));

    struct Schedule {
        const wchar_t* symbol;
        std::size_t length;
        const wchar_t* seventh;
    } schedules[] = {{L"SEZ-FA", 10, L"m^2"}, {L"SEZ-KA", 9, L""},    {L"SEZ-TR", 13, L"ks"},
                     {L"SEZ-ZA", 13, L"ks"},  {L"SEZ-KL", 11, L"bm"}, {L"SEZ-PL", 13, L"ks"},
                     {L"SEZ-PO", 13, L"ks"}};
    for (std::size_t i = 0; i < std::size(schedules); ++i) {
        const Schedule& s = schedules[i];
        EXPECT_EQ(assigned[186 + i], s.symbol);
        vt::sim::ValuePtr v = host().symbol(s.symbol);
        ASSERT_TRUE(v && v->kind == Value::Kind::List) << s.symbol;
        ASSERT_EQ(v->items.size(), s.length) << s.symbol;
        for (std::size_t k = 0; k < s.length; ++k) {
            ASSERT_EQ(v->items[k]->kind, Value::Kind::Str) << s.symbol << " " << k;
            EXPECT_EQ(v->items[k]->text, k == 6 ? s.seventh : L"") << s.symbol << " " << k;
        }
    }
}

// Values whose kind or characters are easy to get wrong.
TEST_F(DefaultsTest, UnusualEntries) {
    vt::setAllDefaults(L"");
    struct Case {
        const wchar_t* symbol;
        const wchar_t* printed;
    } cases[] = {
        {L"GFI", L"\"1\""},      {L"GVRS", L"2"},          {L"GUM", L"\"O\""},
        {L"GPSL", L"\"0\""},     {L"GZPU", L"\"I\""},      {L"GLOO", L"\"LO0M\""},
        {L"GLOD", L"\"LD0M\""},  {L"GBLOK", L"\"PR_O1\""}, {L"GDOPL", L"\"S001P\""},
        {L"TN-ALSCH", L"270.0"}, {L"TN-VSTSCH", L"200.0"}, {L"TN-ZABR", L"((1 1) (1 4))"},
        {L"GPOZM", L"\"\""},     {L"GPDM", L"\"\""},       {L"GSKL", L"\"\""},
        {L"GOZM", L"\"03\""},    {L"GTPR", L"2"},          {L"GPPR", L"30"},
        {L"TN-DSCH", L"3500"},   {L"CSOD", L"1"},          {L"CSO", L"\"1\""},
    };
    for (const Case& c : cases) EXPECT_EQ(printed(c.symbol), c.printed) << c.symbol;
    EXPECT_EQ(textOf(L"GOM"), L"OM\u00cdTKA V\u00c1PENN\u00c1");
    EXPECT_EQ(textOf(L"GMM"), L"MALBA V\u00c1PENN\u00c1");
    const std::vector<std::wstring> assigned = names(Event::Kind::PutSym);
    EXPECT_EQ(assigned[172 + 5], L"grozm") << "the one name passed in lower case";
    EXPECT_EQ(textOf(L"grozm"), L"rozm.VTD");
}

// PI is read once, between entries 119 and 120, and the two computed entries
// follow their order of operations; without a real PI they get the values of
// the double nearest to pi. The expected values are the doubles nearest to
// ((p + p) * 900 / 270) / 14 and (p * 19.285714285714285) / 180 with each
// step rounded, worked out beforehand.
TEST_F(DefaultsTest, EntriesComputedFromPi) {
    struct Case {
        const char* what;
        bool struck;               // sds_getsym for PI is answered by the fault
        vt::sim::ValuePtr answer;  // what it answers; null: RTERROR
        double balance, angle;
    } cases[] = {
        {"predefined", false, nullptr, 1.4959965017094254, 0.3365992128846207},
        {"unreadable", true, nullptr, 1.4959965017094254, 0.3365992128846207},
        {"an integer", true, vt::sim::integer(3), 1.4959965017094254, 0.3365992128846207},
        {"a string", true, vt::sim::string(L"pi"), 1.4959965017094254, 0.3365992128846207},
        {"the real 3", true, vt::sim::real(3.0), 1.4285714285714286, 0.3214285714285714},
    };
    for (const Case& c : cases) {
        const auto row = nextCase(c.what);
        if (c.struck) host().faults().getsym[L"PI"] = {Fault::persistent(), c.answer};
        EXPECT_EQ(vt::setConstructionDefaults(), RTNORM);
        if (c.struck) {
            EXPECT_EQ(host().faults().getsym[L"PI"].fault.fired(), 1);
        }
        ASSERT_EQ(host().events(Event::Kind::GetSym).size(), 1u);
        int putsBefore = 0;
        for (const Event& e : host().transcript()) {
            if (e.kind == Event::Kind::GetSym) break;
            if (e.kind == Event::Kind::PutSym) ++putsBefore;
        }
        EXPECT_EQ(putsBefore, 119);
        EXPECT_EQ(realOf(L"TN-BBSTSCH"), c.balance);
        EXPECT_EQ(realOf(L"TN-ALSTSCH"), c.angle);
    }
    // Fourteen times the angle is TN-ALSCH, 270 degrees, in radians.
    EXPECT_NEAR(14.0 * 0.3365992128846207, 270.0 * 3.141592653589793 / 180.0, 1e-12);
}

// A refused assignment leaves that symbol alone and the run goes on; a second
// run replaces what the user stored in between.
TEST_F(DefaultsTest, RefusedAssignmentDoesNotStopTheRun) {
    host().setSymbol(L"GVRS", vt::sim::string(L"mine"));
    host().setSymbol(L"GFI", vt::sim::string(L"mine"));
    host().faults().putsym = {{L"GVRS", Fault::persistent()}, {L"SEZ-FA", Fault::persistent()}};
    EXPECT_EQ(vt::setAllDefaults(L""), 1);
    EXPECT_EQ(host().faults().putsym[L"GVRS"].fired(), 1);
    EXPECT_EQ(host().faults().putsym[L"SEZ-FA"].fired(), 1);
    EXPECT_EQ(printed(L"GVRS"), L"\"mine\"");
    EXPECT_EQ(printed(L"GFI"), L"\"1\"");
    EXPECT_EQ(printed(L"SEZ-FA"), L"<unset>");
    EXPECT_EQ(names(Event::Kind::PutSym).size(), 193u);
    EXPECT_EQ(printed(L"SEZ-PO").substr(0, 1), L"(");
}

// Arguments in the Lisp call in progress: each initialiser refuses in turn,
// the runner still runs all three and answers 1.
int runnerResult = 0;
int runnerEntry(int request) {
    if (request == RQSUBR) runnerResult = vt::setAllDefaults(L"");
    return 0;
}

TEST_F(DefaultsTest, ThreeRefusalsWhenArgumentsArePresent) {
    host().attachModule(&runnerEntry);
    ASSERT_NE(sds_defun(L"rundefaults", 0), 0);
    host().setSymbol(L"GFI", vt::sim::integer(7));
    runnerResult = 0;
    ASSERT_TRUE(host().eval(L"(rundefaults 1)").ok);
    EXPECT_EQ(runnerResult, 1);
    EXPECT_EQ(host().alerts(), std::vector<std::wstring>(3, vt::kBadArgumentsGprk));
    EXPECT_TRUE(host().events(Event::Kind::PutSym).empty());
    EXPECT_TRUE(host().events(Event::Kind::GetSym).empty());
    EXPECT_EQ(printed(L"GFI"), L"7");
}

}  // namespace
