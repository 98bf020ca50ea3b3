// The module object when memory has run out: odrxCreateModuleObject answers
// null, sets its argument to null all the same and keeps no object, so that
// the next call, with memory back, creates one.
#include <gtest/gtest.h>

#include <cstdint>

#include "module/exports.h"
#include "tests/faults/alloc_counter.h"

namespace {

TEST(ModuleMemoryTest, TheModuleObjectCannotBeAllocated) {
    auto* const marker = reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x1234));
    HINSTANCE handle = marker;
    {
        const vt::test::memory::FailingAllocations failing(vt::sim::Fault::persistent());
        EXPECT_EQ(odrxCreateModuleObject(handle), nullptr);
        EXPECT_EQ(failing.fired(), 1);
    }
    EXPECT_EQ(handle, nullptr);

    HINSTANCE again = marker;
    OdRxModule* module = odrxCreateModuleObject(again);
    ASSERT_NE(module, nullptr) << "no object was kept from the failed call";
    EXPECT_EQ(module->sysData(), marker);
    EXPECT_EQ(module->numRefs(), 0);
    module->deleteModule();
}

}  // namespace
