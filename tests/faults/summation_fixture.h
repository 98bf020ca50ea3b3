// mo_sumsort called through a fresh simulated host (host_test.h) on files in
// a folder of the case's own: each case starts in a new folder, removed when
// the next case starts or the test ends.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "simhost/simhost.h"
#include "sumsort/sumsort.h"
#include "tests/support/host_test.h"
#include "tests/support/temp_dir.h"

namespace vt::test {

inline const std::wstring kFileMessage = L"\nChyba pri otvirani souboru !";
inline const std::wstring kMemoryMessage = L"\nChyba pri alokaci pameti ( asi ji je malo ) !";

class SummationFixture : public HostTest {
  protected:
    void startCase() override {
        HostTest::startCase();
        dir_.reset();
        dir_.emplace();
        attachSummation();
    }

    // A fresh host with mo_sumsort defined; the files stay.
    static void restartHost() {
        host().reset();
        attachSummation();
    }

    const std::filesystem::path& folder() const { return dir_->path(); }
    // The folder as the Lisp side names it, and a file in it as the
    // summation names it.
    std::wstring folderName() const { return dir_->name(); }
    std::wstring fileName(std::wstring_view leaf) const { return dir_->file(leaf); }

    void write(const std::string& leaf, std::string_view bytes) const { dir_->write(leaf, bytes); }
    std::string read(const std::string& leaf) const { return dir_->read(leaf); }

    // (mo_sumsort "01" '(stems...) typ folder); the call must give no value.
    void summarise(const std::vector<std::wstring>& stems, int typ) {
        std::vector<sim::ValuePtr> names;
        for (const std::wstring& stem : stems) names.push_back(sim::string(stem));
        const sim::Host::EvalResult run = host().call(
            L"mo_sumsort",
            {sim::string(L"01"), sim::list(names), sim::integer(typ), sim::string(folderName())});
        ASSERT_TRUE(run.ok) << std::string(run.error.begin(), run.error.end());
        EXPECT_TRUE(run.noValue);
    }

  private:
    static void attachSummation() {
        host().attachModule(&onRequest);
        ASSERT_NE(sds_defun(L"mo_sumsort", 0), 0);
    }
    static int onRequest(int request) {
        if (request == RQSUBR) vt::mo_sumsort(nullptr);
        return 0;
    }

    std::optional<TempDir> dir_;
};

}  // namespace vt::test
