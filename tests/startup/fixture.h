// A fresh simulated host for each test, with no installation record and the
// module flags at 0; at the end no result buffer, registry key or module
// reference may be left behind.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simhost/simhost.h"
#include "startup/startup.h"

namespace vt::test {

inline constexpr const wchar_t* kRecordKey =
    L"HKEY_LOCAL_MACHINE\\Software\\Vektoma\\Bricscad_v10\\Vektoma";

class HostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        host().reset();
        host().registry().clear();
        vt::moduleFlags() = {};
    }
    void TearDown() override {
        EXPECT_EQ(host().liveBuffers(), 0);
        EXPECT_EQ(host().strayReleases(), strayAtStart_);
        EXPECT_EQ(host().registry().openKeys(), 0);
        EXPECT_EQ(host().linkedModuleRefs(), 0);
    }

    static vt::sim::Host& host() { return vt::sim::Host::instance(); }

    static void setRecord(const std::wstring& path, const std::wstring& user = L"Jan Novak",
                          const std::wstring& company = L"Firma",
                          const std::wstring& version = L"10.2") {
        host().registry().setString(kRecordKey, L"Path", path);
        host().registry().setString(kRecordKey, L"UserName", user);
        host().registry().setString(kRecordKey, L"Company", company);
        host().registry().setString(kRecordKey, L"CurrVer", version);
    }

    // "kind name detail" of each event of |kind|, in order.
    static std::vector<std::wstring> lines(vt::sim::Event::Kind kind) {
        std::vector<std::wstring> out;
        for (const vt::sim::Event& e : host().events(kind)) out.push_back(e.str());
        return out;
    }
    static std::vector<std::wstring> names(vt::sim::Event::Kind kind) {
        std::vector<std::wstring> out;
        for (const vt::sim::Event& e : host().events(kind)) out.push_back(e.name);
        return out;
    }
    static std::wstring printed(const wchar_t* symbol) {
        return host().printedSymbol(symbol).value_or(L"<unset>");
    }

  private:
    long strayAtStart_ = vt::sim::Host::instance().strayReleases();
};

}  // namespace vt::test
