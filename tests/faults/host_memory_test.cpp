// The host running out of memory while the plug-in's functions are called:
// each allocation of a call fails in turn, once or from then on. The call
// then gives the value it gives with memory enough, or fails with "out of
// memory" (or no message, when memory for it ran out too); it never answers
// otherwise, nothing is left allocated to the host's result buffers, and
// the process goes on.
#include <gtest/gtest.h>

#include <string>

#include "module/exports.h"
#include "platform/path.h"
#include "tests/faults/alloc_counter.h"
#include "tests/support/plugin_test.h"

namespace {

namespace memory = vt::test::memory;
using vt::sim::Fault;
using vt::sim::Host;

class HostMemoryTest : public vt::test::PluginTest {
  protected:
    void startCase() override {
        PluginTest::startCase();
        host().attachModule(&acrxEntryPoint);
        host().sendLoadRequest();
    }
};

TEST_F(HostMemoryTest, EachAllocationOfACallFailsInTurn) {
    const wchar_t* forms[] = {
        L"(GetVTModules (list 1 \"a\" (list 2.5)))",
        L"(progn (setq a (list 1 \"b\")) (setq a (list a a a)) (list (sw a) (GetVTModules)))",
        L"(list (loadVtMenu) (mo_sumsort \"01\" (list 1)) (princ (list \"x\" (list \"y\"))))",
    };
    for (const wchar_t* form : forms) {
        std::wstring expected;
        {
            const auto row = nextCase(vt::platform::toUtf8(form) + ", memory enough");
            Host::EvalResult r = host().eval(form);
            ASSERT_TRUE(r.ok) << vt::platform::toUtf8(r.error);
            expected = vt::sim::print(r.value);
        }
        for (bool persistent : {false, true}) {
            for (int n = 1;; ++n) {
                const auto row = nextCase(vt::platform::toUtf8(form) +
                                          (persistent ? ", from " : ", at ") + std::to_string(n));
                Host::EvalResult r;
                int fired = 0;
                {
                    const memory::FailingAllocations failing(persistent ? Fault::persistent(n)
                                                                        : Fault::once(n));
                    r = host().eval(form);
                    fired = failing.fired();
                }
                if (fired == 0) {
                    EXPECT_TRUE(r.ok);
                    break;  // past the call's last allocation
                }
                if (r.ok) {
                    EXPECT_EQ(vt::sim::print(r.value), expected);
                } else if (!r.error.empty()) {
                    EXPECT_EQ(r.error, L"out of memory");
                }
            }
        }
    }
}

}  // namespace
