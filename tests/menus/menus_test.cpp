// The menu loader: which groups are requested for which flags, the shape of
// each request, and what happens without a usable GENV.
#include "menus/menus.h"

#include <string>
#include <vector>

#include "module/exports.h"
#include "tests/support/plugin_test.h"

namespace {

using vt::ModuleFlags;
using vt::sim::Event;

class MenusTest : public vt::test::PluginTest {
  protected:
    void startCase() override {
        PluginTest::startCase();
        host().setSymbol(L"GENV", vt::sim::string(L"C:\\Apps\\Vektoma"));
    }
    // The group named in each request, in order.
    static std::vector<std::wstring> requestedGroups() {
        std::vector<std::wstring> groups;
        for (const Event& e : host().events(Event::Kind::Invoke)) {
            // ("loadMenuExt" "<dir>" "<group>" (...))
            const std::size_t open = e.detail.find(L"\" \"", e.detail.find(L"\" \"") + 1) + 3;
            groups.push_back(e.detail.substr(open, e.detail.find(L'"', open) - open));
        }
        return groups;
    }
};

TEST_F(MenusTest, GroupsPerFlagCombination) {
    const std::vector<std::wstring> all = {L"VEKTOMA", L"KONSTRUKCE", L"POPISY", L"VYROBKY",
                                           L"POMUCKY"};
    struct Case {
        ModuleFlags flags;  // complete, construction, descriptions, products, tools
        std::vector<std::wstring> groups;
    } cases[] = {
        {{0, 0, 0, 0, 0}, {}},
        {{1, 0, 0, 0, 0}, all},
        {{0, 0, 1, 0, 0}, {L"VEKTOMA", L"POPISY"}},
        {{0, 1, 0, 1, 0}, {L"VEKTOMA", L"KONSTRUKCE", L"VYROBKY"}},
        {{1, 1, 1, 1, 1}, all},
        {{0, 0, 0, 0, 1}, {L"VEKTOMA", L"POMUCKY"}},
        {{2, 0, 0, 0, 0}, {}},
        {{2, 2, 2, 2, 2}, {}},
        {{2, 0, 0, 0, 1}, {L"VEKTOMA", L"POMUCKY"}},
        {{-1, 1, 0, 0, 0}, {L"VEKTOMA", L"KONSTRUKCE"}},
    };
    for (const Case& c : cases) {
        const ModuleFlags& f = c.flags;
        const auto row = nextCase(::testing::PrintToString(
            std::vector<int>{f.complete, f.construction, f.descriptions, f.products, f.tools}));
        vt::moduleFlags() = c.flags;
        EXPECT_EQ(vt::loadVtMenu(nullptr), RTNORM);
        EXPECT_EQ(requestedGroups(), c.groups);
        if (c.groups.empty()) {
            EXPECT_TRUE(host().transcript().empty()) << "nothing read, nothing called";
        }
    }
}

// Each request calls loadMenuExt with the directory (GENV and one backslash,
// single backslashes), the group and the list of its menus; what the
// function hands back is released.
TEST_F(MenusTest, RequestShapeAndDirectory) {
    vt::moduleFlags().complete = 1;
    ASSERT_TRUE(host()
                    .eval(L"(defun loadMenuExt (dir group menus)"
                          L"  (setq SEEN (list dir group menus)) group)")
                    .ok);
    vt::loadVtMenu(nullptr);
    const std::wstring head = L"(\"loadMenuExt\" \"C:\\\\Apps\\\\Vektoma\\\\\" ";
    EXPECT_EQ(
        lines(Event::Kind::Invoke),
        (std::vector<std::wstring>{
            L"invoke " + head + L"\"VEKTOMA\" (\"VT_Vektoma\"))",
            L"invoke " + head +
                L"\"KONSTRUKCE\" (\"VT_STENY\" \"VT_OTVORY\" \"VT_SCHODISTE\" \"VT_DOPLNKY\"))",
            L"invoke " + head + L"\"POPISY\" (\"VT_MISTNOSTI\" \"VT_POPIS\"))",
            L"invoke " + head + L"\"VYROBKY\" (\"VT_VYROBKY\"))",
            L"invoke " + head + L"\"POMUCKY\" (\"VT_VRSTVY\"))",
        }));
    vt::sim::ValuePtr seen = host().symbol(L"SEEN");
    ASSERT_TRUE(seen && seen->items.size() == 3);
    EXPECT_EQ(seen->items[0]->text, L"C:\\Apps\\Vektoma\\");
    EXPECT_EQ(vt::sim::print(seen->items[2]), L"(\"VT_VRSTVY\")");
}

// A GENV that is unset, holds no string or cannot be read: no request.
TEST_F(MenusTest, NoUsableGenvRequestsNothing) {
    struct Case {
        const char* what;
        vt::sim::ValuePtr value;  // null: unset
        bool fails;
    } cases[] = {{"unset", nullptr, false},
                 {"integer", vt::sim::integer(1), false},
                 {"list", vt::sim::list({vt::sim::string(L"C:\\Vt")}), false},
                 {"unreadable", vt::sim::string(L"C:\\Vt"), true}};
    for (const Case& c : cases) {
        const auto row = nextCase(c.what);
        vt::moduleFlags().complete = 1;
        host().setSymbol(L"GENV", c.value);
        if (c.fails) host().faults().getsym[L"GENV"] = {vt::sim::Fault::persistent(), nullptr};
        EXPECT_EQ(vt::loadVtMenu(nullptr), RTNORM);
        if (c.fails) {
            EXPECT_EQ(host().faults().getsym[L"GENV"].fault.fired(), 1);
        }
        EXPECT_EQ(host().events(Event::Kind::GetSym).size(), 1u);
        EXPECT_TRUE(host().events(Event::Kind::Invoke).empty());
    }
}

// Through the host: arguments are not even asked for, a failing loadMenuExt
// does not stop the next group, and no Lisp value is set.
TEST_F(MenusTest, ArgumentsIgnoredAndFailuresPassedOver) {
    host().attachModule(&acrxEntryPoint);
    ASSERT_NE(sds_defun(L"loadVtMenu", 2), 0);
    vt::moduleFlags().products = 1;
    ASSERT_TRUE(host().eval(L"(defun loadMenuExt (dir group menus) (undefined-function))").ok);
    host().transcript().clear();
    auto result = host().eval(L"(loadVtMenu 1 \"x\")");
    ASSERT_TRUE(result.ok);
    EXPECT_TRUE(vt::sim::isNil(result.value));
    EXPECT_EQ(requestedGroups(), (std::vector<std::wstring>{L"VEKTOMA", L"VYROBKY"}));
    for (const Event& e : host().events(Event::Kind::Invoke)) EXPECT_EQ(e.status, RTERROR);
    EXPECT_EQ(host().events(Event::Kind::GetArgs).size(), 1u) << "only the dispatch asks";
    EXPECT_TRUE(host().events(Event::Kind::RetList).empty());
    EXPECT_TRUE(host().events(Event::Kind::RetVoid).empty());
    EXPECT_TRUE(host().alerts().empty());
}

}  // namespace
