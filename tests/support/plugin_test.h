// The host fixture (host_test.h) for tests of the plug-in's own code: each
// case also starts with the module flags at 0 and no installation record,
// which setRecord writes.
#pragma once

#include <string>

#include "startup/startup.h"
#include "tests/support/host_test.h"

namespace vt::test {

inline constexpr const wchar_t* kRecordKey =
    L"HKEY_LOCAL_MACHINE\\Software\\Vektoma\\Bricscad_v10\\Vektoma";

class PluginTest : public HostTest {
  protected:
    void startCase() override {
        HostTest::startCase();
        vt::moduleFlags() = {};
    }

    static void setRecord(const std::wstring& path, const std::wstring& user = L"Jan Novak",
                          const std::wstring& company = L"Firma",
                          const std::wstring& version = L"10.2") {
        host().registry().setString(kRecordKey, L"Path", path);
        host().registry().setString(kRecordKey, L"UserName", user);
        host().registry().setString(kRecordKey, L"Company", company);
        host().registry().setString(kRecordKey, L"CurrVer", version);
    }
};

}  // namespace vt::test
