// Linked into every test program on Windows. There the registry belongs to
// the whole system (a Wine prefix), not to one process as the simulated
// host's registry does on POSIX: each test program starts by removing the
// keys that the simulated host created before, so that it begins, as on
// POSIX, with no installation record.
#include <gtest/gtest.h>

#include "simhost/simhost.h"

namespace {

class FreshRegistry : public ::testing::Environment {
  public:
    void SetUp() override { vt::sim::Host::instance().registry().clear(); }
};

const auto* const kFreshRegistry = ::testing::AddGlobalTestEnvironment(new FreshRegistry);

}  // namespace
