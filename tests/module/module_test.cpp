// The module shell: the runtime's queries, the module object's lifecycle,
// the load request and the dispatch of Lisp calls.
#include "module/module.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module/exports.h"
#include "tests/support/plugin_test.h"

namespace {

using vt::sim::Event;
using vt::sim::Host;

class ModuleTest : public vt::test::PluginTest {
  protected:
    // Attaches the entry point for each case, so that host requests and Lisp calls reach the
    // plug-in.
    void startCase() override {
        PluginTest::startCase();
        host().attachModule(&acrxEntryPoint);
    }

    // The first word of each transcript entry, in order: "defun sw 3" becomes "defun". An entry
    // without a space is kept whole, since find then gives npos.
    std::vector<std::wstring> kinds() const {
        std::vector<std::wstring> out;
        for (const Event& e : Host::instance().transcript()) {
            std::wstring s = e.str();
            out.push_back(s.substr(0, s.find(L' ')));
        }
        return out;
    }
};

TEST_F(ModuleTest, ReportsApiVersion) {
    // Seeded with -1, which is none of the expected numbers, so a component left unwritten shows
    // up.
    int v[4] = {-1, -1, -1, -1};
    odrxGetAPIVersion(v[0], v[1], v[2], v[3]);
    EXPECT_EQ((std::vector<int>(v, v + 4)), (std::vector<int>{2, 6, 1, 0}));
}

TEST_F(ModuleTest, ModuleObjectIsASingletonUntilDeleted) {
    // An arbitrary non-null value, used here only for comparison.
    auto* marker = reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x1234));
    HINSTANCE handle = marker;
    OdRxModule* first = odrxCreateModuleObject(handle);
    ASSERT_NE(first, nullptr);
    // Creation nulls the caller's handle once the new object has taken it over; sysData then
    // answers the original value.
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(first->sysData(), marker);
    EXPECT_EQ(first->numRefs(), 0);

    HINSTANCE other = marker;
    EXPECT_EQ(odrxCreateModuleObject(other), first);
    EXPECT_EQ(other, marker) << "a second call leaves its argument alone";

    // The count may run to zero and below; the object stays alive.
    first->addRef();
    // One addRef and three releases give 0 + 1 - 3 = -2, passing zero on the way without deleting
    // the object.
    first->release();
    first->release();
    first->release();
    EXPECT_EQ(first->numRefs(), -2);
    EXPECT_EQ(first->sysData(), marker);

    first->deleteModule();
    HINSTANCE again = marker;
    OdRxModule* second = odrxCreateModuleObject(again);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->numRefs(), 0);
    EXPECT_EQ(again, nullptr);
    // The module object outlives a test unless it is deleted, and a leftover would be handed to
    // the next test that creates one.
    second->deleteModule();
}

// The runtime may end the module as it ends any object, through the
// destructor slot instead of the module deletion: the next creation must
// still make a new object, not hand back the freed one.
TEST_F(ModuleTest, DestroyedModuleObjectIsNotHandedOutAgain) {
    auto* oldMarker = reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x1234));
    // A second value tells the objects apart even if the new one is allocated at the old address.
    auto* newMarker = reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x5678));
    HINSTANCE handle = oldMarker;
    OdRxModule* first = odrxCreateModuleObject(handle);
    ASSERT_NE(first, nullptr);
    // Leaves the count at 2, so the zero expected of the second object cannot be a leftover from
    // the first.
    first->addRef();
    first->addRef();
    vt::odrx::destroyThroughSlot(first);

    handle = newMarker;
    OdRxModule* second = odrxCreateModuleObject(handle);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(handle, nullptr) << "a new object takes the handle";
    EXPECT_EQ(second->sysData(), newMarker);
    EXPECT_EQ(second->numRefs(), 0);
    second->deleteModule();
}

TEST_F(ModuleTest, ModuleNameIsTheFileOfTheInstance) {
    HINSTANCE none = nullptr;  // the process's own file
    OdRxModule* module = odrxCreateModuleObject(none);
    ASSERT_NE(module, nullptr);
    std::wstring name(module->moduleName().view());
    EXPECT_NE(name.find(L"vt_module_tests"), std::wstring::npos)
        << std::string(name.begin(), name.end());
    module->deleteModule();
}

TEST_F(ModuleTest, OtherRequestsDoNothing) {
    for (int request : {0, 1, 2, 4, 6, -1}) {
        const auto row = nextCase("request " + std::to_string(request));
        EXPECT_EQ(acrxEntryPoint(request), 0);
        EXPECT_TRUE(host().transcript().empty());
    }
}

// The number after each name is its function code, which matches its position in the list, 0 to 3.
TEST_F(ModuleTest, LoadRequestDefinesTheFourFunctionsInCodeOrder) {
    EXPECT_EQ(host().sendLoadRequest(), 0);
    std::vector<std::wstring> defuns;
    for (const Event& e : host().events(Event::Kind::Defun)) defuns.push_back(e.str());
    EXPECT_EQ(defuns, (std::vector<std::wstring>{L"defun mo_sumsort 0", L"defun GetVTModules 1",
                                                 L"defun loadVtMenu 2", L"defun sw 3"}));
}

TEST_F(ModuleTest, FailedDefunStopsDefiningButStartUpStillRuns) {
    // The second definition is refused: mo_sumsort is defined, GetVTModules is attempted, and the
    // remaining two are not tried. That gives two Defun events but one defined function.
    host().faults().defun = vt::sim::Fault::once(2);
    // The refusal is not passed on to the host; the load request still answers 0.
    EXPECT_EQ(host().sendLoadRequest(), 0);
    EXPECT_EQ(host().faults().defun.fired(), 1);
    const auto& defined = host().moduleFunctions();
    EXPECT_EQ(defined.size(), 1u);
    EXPECT_EQ(defined.count(L"mo_sumsort"), 1u);
    EXPECT_EQ(host().events(Event::Kind::Defun).size(), 2u) << "stops at the first refusal";
    // The load-time start-up asks for its arguments after the definitions.
    std::vector<std::wstring> k = kinds();
    // Guards the index below: entries 0 and 1 are the two definition attempts, so the start-up's
    // first call is entry 2.
    ASSERT_GE(k.size(), 3u);
    EXPECT_EQ(k[2], L"getargs");
}

TEST_F(ModuleTest, UnknownFunctionCodeFailsWithoutCallingAHandler) {
    // The defined codes run from 0 to 3, so 4 and -1 lie just outside either end.
    for (short code : {short{4}, short{-1}}) {
        const auto row = nextCase("code " + std::to_string(code));
        ASSERT_NE(sds_defun(L"stray", code), 0);
        // Drops what the definition recorded, leaving only the events of the call itself.
        host().transcript().clear();
        auto result = host().eval(L"(stray 1)");
        EXPECT_TRUE(result.ok);
        std::vector<std::wstring> lines;
        for (const Event& e : host().transcript()) lines.push_back(e.str());
        ASSERT_EQ(host().events(Event::Kind::Fail).size(), 1u);
        EXPECT_EQ(host().events(Event::Kind::Fail)[0].detail, L"Invalid function code.");
        EXPECT_TRUE(host().events(Event::Kind::GetArgs).empty()) << "no argument list is fetched";
        EXPECT_TRUE(host().alerts().empty());
    }
}

// What acrxEntryPoint answered to each request the host sent through it.
std::vector<int> entryAnswers;
// Forwards to the real entry point and keeps its answer. The record is a global because a plain
// function has nowhere else to keep state between calls.
int recordingEntry(int request) {
    entryAnswers.push_back(acrxEntryPoint(request));
    return entryAnswers.back();
}

TEST_F(ModuleTest, HandlerErrorDoesNotReachTheHost) {
    // Takes the place of the entry point attached in startCase, so the load request is recorded
    // too.
    host().attachModule(&recordingEntry);
    // The record is global and would otherwise carry answers over from an earlier run of this
    // test.
    entryAnswers.clear();
    host().sendLoadRequest();  // no installation record: sw answers RTERROR
    // Both handlers refuse their arguments with RTERROR; sw fails again.
    for (const wchar_t* call : {L"(sw 1)", L"(GetVTModules 1)", L"(sw)"})
        EXPECT_TRUE(host().eval(call).ok) << call;
    // Four requests leave only two alerts, one for each call with refused arguments; the load
    // request and the plain (sw) fail without one.
    EXPECT_EQ(host().alerts(),
              (std::vector<std::wstring>{L"Chybn\u00e9 vstupn\u00ed parametry: gprk",
                                         L"Chybn\u00e9 vstupn\u00ed parametry."}));
    // One answer for the load request and one for each of the three calls, all 0 although the
    // handlers answered RTERROR.
    EXPECT_EQ(entryAnswers, (std::vector<int>{0, 0, 0, 0}));
}

}  // namespace
