// A long session keeps nothing of the calls it made: with records off (as
// in the host command), the heap after hundreds of calls of each of the
// plug-in's Lisp functions is what it was after a few.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "module/exports.h"
#include "platform/path.h"
#include "tests/faults/alloc_counter.h"
#include "tests/support/plugin_test.h"

namespace {

namespace memory = vt::test::memory;

class SessionMemoryTest : public vt::test::PluginTest {};

TEST_F(SessionMemoryTest, CallsOfEachFunctionLeaveTheHeapAsItWas) {
    setRecord(L"C:\\Vektoma\\");
    host().keepRecords(false);
    host().reset();
    std::wstring shown;  // what a session shows, dropped after each call
    auto sink = [&shown](std::wstring_view t) { shown = t; };
    host().setOutput(sink, sink, sink);
    host().attachModule(&acrxEntryPoint);
    host().sendLoadRequest();
    for (const wchar_t* form : {L"(GetVTModules)", L"(sw)", L"(loadVtMenu)", L"(mo_sumsort)",
                                L"(princ \"text of a session\")"}) {
        SCOPED_TRACE(vt::platform::toUtf8(form));
        auto calls = [&](int n) {
            for (int i = 0; i < n; ++i) ASSERT_TRUE(host().eval(form).ok);
        };
        calls(20);
        const std::size_t before = memory::liveBytes();
        calls(400);
        EXPECT_LE(memory::liveBytes(), before + 256) << "bytes kept by 400 calls";
        EXPECT_FALSE(shown.empty()) << "the calls showed something";
    }
    host().keepRecords(true);
}

}  // namespace
