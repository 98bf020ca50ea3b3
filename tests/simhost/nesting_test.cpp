// Deeply nested Lisp: the reader's limit, and values nested far deeper than
// any stack that are printed, handed over as result buffers and released;
// forms evaluated one after the other.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/path.h"
#include "simhost/simhost.h"
#include "tests/support/host_test.h"
#include "tests/support/temp_dir.h"

namespace {

using vt::platform::toUtf8;
using vt::sim::Host;
using vt::sim::ValuePtr;

class NestingTest : public vt::test::HostTest {};

std::wstring repeated(std::wstring_view part, std::size_t times) {
    std::wstring out;
    out.reserve(part.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += part;
    return out;
}

// A list nested |depth| levels deep: (((...))) with 7 innermost.
ValuePtr nested(std::size_t depth) {
    ValuePtr v = vt::sim::integer(7);
    for (std::size_t i = 0; i < depth; ++i) v = vt::sim::list({v});
    return v;
}

TEST_F(NestingTest, ReaderRefusesNestingBeyondItsLimit) {
    struct Case {
        const char* name;
        std::wstring source;
        bool ok;
        const wchar_t* a;  // the value of a afterwards
    };
    const Case cases[] = {
        {"1000 lists", L"(quote " + repeated(L"(", 999) + repeated(L")", 999) + L")", true,
         L"<unset>"},
        {"1001 lists", L"(quote " + repeated(L"(", 1000) + repeated(L")", 1000) + L")", false,
         L"<unset>"},
        {"1000 quotes", repeated(L"'", 1000) + L"x", true, L"<unset>"},
        {"1001 quotes", repeated(L"'", 1001) + L"x", false, L"<unset>"},
        {"quotes inside lists", repeated(L"('", 600) + L"x" + repeated(L")", 600), false,
         L"<unset>"},
        {"100000 open", repeated(L"(", 100000), false, L"<unset>"},
        {"deep after a good form", L"(setq a 1) " + repeated(L"(", 50000), false, L"1"},
    };
    for (const Case& c : cases) {
        const auto row = nextCase(c.name);
        Host::EvalResult r = host().eval(c.source);
        EXPECT_EQ(r.ok, c.ok) << c.name << ": " << toUtf8(r.error);
        if (!c.ok) {
            EXPECT_EQ(r.error, L"malformed list on input: nested deeper than 1000 levels")
                << c.name;
        }
        EXPECT_EQ(printed(L"a"), c.a) << c.name << ": the forms before the deep one ran";
    }
}

TEST_F(NestingTest, DeepValuesPrintConvertAndRelease) {
    constexpr std::size_t kDepth = 300000;
    ValuePtr deep = nested(kDepth);
    const std::wstring printed = vt::sim::print(deep);
    EXPECT_EQ(printed, repeated(L"(", kDepth) + L"7" + repeated(L")", kDepth));
    EXPECT_EQ(vt::sim::display(vt::sim::list({deep, vt::sim::string(L"s")})).size(),
              printed.size() + 4);

    sds_resbuf* chain = vt::sim::toResbuf(deep);
    EXPECT_EQ(host().liveBuffers(), static_cast<long>(2 * kDepth + 1));
    std::vector<ValuePtr> back;
    ASSERT_TRUE(vt::sim::fromResbuf(chain, &back));
    vt::sim::freeChain(chain);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(vt::sim::print(back.front()), printed);
    back.clear();
    deep.reset();  // released without recursion, or this would overflow the stack
}

// (((1 1) 1) ... 1): |depth| lists, each of the one before and 1, as
// (setq a (list a 1)) evaluated over and over builds it.
ValuePtr wrapped(std::size_t depth) {
    ValuePtr v = vt::sim::integer(1);
    for (std::size_t i = 0; i < depth; ++i) v = vt::sim::list({v, vt::sim::integer(1)});
    return v;
}

TEST_F(NestingTest, ValueBuiltByEvaluationNestsWithoutLimit) {
    // A value far deeper than any stack, wrapped once more by evaluation,
    // taken apart and printed; the whole is released when the symbol is
    // set again, and when the host is reset.
    constexpr std::size_t kDepth = 200000;
    host().setSymbol(L"a", wrapped(kDepth - 1));
    ASSERT_TRUE(host().eval(L"(setq a (list a 1))").ok);
    Host::EvalResult shown = host().eval(L"(car (car (car a)))");
    ASSERT_TRUE(shown.ok);
    EXPECT_EQ(vt::sim::print(shown.value).size(), 4u * (kDepth - 3) + 1);
    shown = {};
    ASSERT_TRUE(host().eval(L"(setq a nil)").ok);
    host().setSymbol(L"a", wrapped(kDepth));
    host().reset();
}

TEST_F(NestingTest, LoadEvaluatesFormAfterFormAndStopsAtTheBadOne) {
    vt::test::TempDir dir;
    const std::filesystem::path file = dir.path() / "forms.lsp";
    std::ofstream(file, std::ios::binary) << "(setq a 1)\n(setq b (list a 2))\n(setq c \"open\n";
    const std::wstring name = vt::platform::fromUtf8(file.string());
    std::wstring quoted;
    for (wchar_t c : name) quoted += c == L'\\' ? std::wstring(L"\\\\") : std::wstring(1, c);
    Host::EvalResult r = host().eval(L"(load \"" + quoted + L"\")");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, L"malformed string on input");
    EXPECT_EQ(host().printedSymbol(L"a"), L"1");
    EXPECT_EQ(host().printedSymbol(L"b"), L"(1 2)");
    EXPECT_FALSE(host().symbol(L"c"));
}

}  // namespace
