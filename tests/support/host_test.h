// The fixture of every test that talks to the simulated host.
//
// Each test starts from a fresh host (no symbols but PI, no module, no
// faults, an empty transcript) and a registry without the keys tests make.
// A test that runs a table of cases starts each row with nextCase(name):
//
//   for (const Case& c : cases) {
//       const auto row = nextCase(c.what);
//       ...
//   }
//
// which starts the row from a fresh host as the test itself started, and
// names the row in every failure inside it. A case is checked when it ends
// (the row when its guard goes, the test's own steps at the next row and at
// the end): it may leave no result buffer alive, release no buffer that was
// not alive, leave no registry key open and keep no reference to a module
// the dynamic linker handed out. The failure names the case.
//
// A fixture that adds to the start of each case overrides startCase() and
// calls HostTest::startCase() first.
#pragma once

#include <gtest/gtest.h>

#include <source_location>
#include <string>
#include <vector>

#include "simhost/simhost.h"

namespace vt::test {

class HostTest : public ::testing::Test {
  protected:
    class CaseScope {
      public:
        CaseScope(HostTest& test, const std::string& name, const std::source_location& where)
            : test_(test), trace_(where.file_name(), static_cast<int>(where.line()), name) {
            test_.checkCase();
            test_.case_ = name;
            test_.startCase();
        }
        ~CaseScope() {
            test_.checkCase();
            test_.case_.clear();
        }
        CaseScope(const CaseScope&) = delete;
        CaseScope& operator=(const CaseScope&) = delete;

      private:
        HostTest& test_;
        ::testing::ScopedTrace trace_;
    };

    void SetUp() final { startCase(); }
    void TearDown() final { checkCase(); }

    // A fresh host and registry; the counts that checkCase compares against.
    virtual void startCase() {
        host().keepRecords(true);
        host().reset();
        host().registry().clear();
        start_ = counts();
    }

    // Ends the case in progress, checking it, and starts the case |name|,
    // which ends when the returned guard goes out of scope.
    [[nodiscard]] CaseScope nextCase(const std::string& name,
                                     std::source_location where = std::source_location::current()) {
        return CaseScope(*this, name, where);
    }

    // The case in progress releases |n| buffers that are not alive, on
    // purpose.
    void expectStrayReleases(long n) { expectedStrays_ = n; }

    static sim::Host& host() { return sim::Host::instance(); }

    // "kind name detail" of each event of |kind|, in order.
    static std::vector<std::wstring> lines(sim::Event::Kind kind) {
        std::vector<std::wstring> out;
        for (const sim::Event& e : host().events(kind)) out.push_back(e.str());
        return out;
    }
    static std::vector<std::wstring> names(sim::Event::Kind kind) {
        std::vector<std::wstring> out;
        for (const sim::Event& e : host().events(kind)) out.push_back(e.name);
        return out;
    }
    static std::wstring printed(const wchar_t* symbol) {
        return host().printedSymbol(symbol).value_or(L"<unset>");
    }

  private:
    struct Counts {
        long buffers = 0;
        long strays = 0;
        int keys = 0;
        int moduleRefs = 0;
    };
    static Counts counts() {
        return {host().liveBuffers(), host().strayReleases(), host().registry().openKeys(),
                host().linkedModuleRefs()};
    }

    // Checks the case in progress against the counts at its start, then
    // takes the present counts as the start of what follows.
    void checkCase() {
        const Counts now = counts();
        const std::string what = case_.empty() ? "the test's own steps" : "case \"" + case_ + "\"";
        EXPECT_EQ(now.buffers, start_.buffers) << "result buffers left alive by " << what;
        EXPECT_EQ(now.strays - start_.strays, expectedStrays_)
            << "releases of buffers that were not alive in " << what;
        EXPECT_EQ(now.keys, start_.keys) << "registry keys left open by " << what;
        EXPECT_EQ(now.moduleRefs, start_.moduleRefs) << "module references kept by " << what;
        start_ = now;
        expectedStrays_ = 0;
    }

    Counts start_;
    long expectedStrays_ = 0;
    std::string case_;
};

}  // namespace vt::test
