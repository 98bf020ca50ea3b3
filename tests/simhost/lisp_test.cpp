// The host's Lisp: reader and printer, integer kinds, the evaluator and load.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/utf8.h"
#include "simhost/simhost.h"
#include "tests/support/drive.h"
#include "tests/support/host_test.h"
#include "tests/support/temp_dir.h"

namespace {

using vt::platform::toUtf8;
using vt::sim::Host;
using vt::sim::print;
using vt::sim::Value;
using vt::sim::ValuePtr;

class LispTest : public vt::test::HostTest {
  protected:
    static ValuePtr value(std::wstring_view source) {
        // A failed evaluation is recorded without ending the test, and the pointer is returned as
        // it is. Callers that dereference the result therefore check it first.
        Host::EvalResult r = host().eval(source);
        EXPECT_TRUE(r.ok) << toUtf8(source) << ": " << toUtf8(r.error);
        return r.value;
    }
};

TEST_F(LispTest, ReadAndPrintRoundTrip) {
    struct Case {
        const wchar_t* source;
        const wchar_t* printed;
    };
    const Case cases[] = {
        {L"42", L"42"},
        {L"-7", L"-7"},
        {L"+5", L"5"},
        {L"270.0", L"270.0"},
        {L"270.", L"270.0"},
        {L"1.4959965017094254", L"1.4959965017094254"},
        {L"0.1", L"0.1"},
        {L"1e20", L"1e+20"},
        {L"-2.5e-3", L"-0.0025"},
        {L"2147483647", L"2147483647"},
        {L"2147483648", L"2147483648.0"},  // beyond 32 bits an integer reads as a real
        {L"\"a\\\"b\\\\c\"", L"\"a\\\"b\\\\c\""},
        {L"\"\"", L"\"\""},
        {L"(1 (2 3) nil \"x\" 2.5)", L"(1 (2 3) nil \"x\" 2.5)"},
        {L"(  1\n\t2  )", L"(1 2)"},
        {L"()", L"nil"},
        {L"nil", L"nil"},
        {L"t", L"T"},
        {L"abc", L"ABC"},
        {L"1e", L"1E"},      // not a number: a symbol
        {L"0x10", L"0X10"},  // no hexadecimal numbers
        {L"'x", L"(QUOTE X)"},
        {L"(a ; comment to the end of the line\n b)", L"(A B)"},
        {L"(a ;| block\n comment |; b)", L"(A B)"},
    };
    for (const Case& c : cases) {
        // The quote keeps the evaluator away from the text, so what comes back is what the reader
        // built; without it the row abc would look up a variable. The nil rows must also give a
        // non-null pointer, because nil is a value of its own.
        ValuePtr read = value(L"(quote " + std::wstring(c.source) + L")");
        ASSERT_TRUE(read) << toUtf8(c.source);
        EXPECT_EQ(print(read), c.printed) << toUtf8(c.source);
        // The printed form must be a fixed point: 2147483648 prints as 2147483648.0, which has to
        // read as a real and print the same again.
        ValuePtr again = value(L"(quote " + print(read) + L")");
        ASSERT_TRUE(again);
        EXPECT_EQ(print(again), c.printed) << "printed form reads back: " << toUtf8(c.source);
    }
}

TEST_F(LispTest, PrintsTheDoubleNearestPiExactly) {
    ValuePtr pi = value(L"pi");
    ASSERT_TRUE(pi);
    EXPECT_EQ(pi->kind, Value::Kind::Real);
    // Compared exactly, not within a tolerance, because the shortest printed form below must stand
    // for this very double.
    EXPECT_EQ(pi->real, 3.141592653589793);
    EXPECT_EQ(print(pi), L"3.141592653589793");
    EXPECT_EQ(print(vt::sim::real(-0.0)), L"-0.0");
}

TEST_F(LispTest, StringEscapes) {
    // The Lisp reader sees single backslashes here. An octal escape takes at most three digits, so
    // \101 is A and \1012 is A followed by the digit 2. An unknown escape such as \q loses its
    // backslash and keeps the letter.
    ValuePtr s = value(L"\"\\\\ \\\" \\n \\t \\r \\e \\101\\1012 \\q\"");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->text, L"\\ \" \n \t \r \x1b AA2 q");
    // Only the quote and the backslash are escaped in print form.
    EXPECT_EQ(print(vt::sim::string(L"a\nb\"\\")), L"\"a\nb\\\"\\\\\"");
    // Unlike print, display adds no quotes and escapes nothing.
    EXPECT_EQ(vt::sim::display(vt::sim::string(L"a\"b")), L"a\"b");
}

TEST_F(LispTest, IntegersAreShortWhenTheyFitSixteenBits) {
    struct Case {
        std::int32_t v;
        int type;
    };
    // The values lie on both sides of each 16-bit limit: 32767 and -32768 are still short, while
    // 32768 and -32769 need the long form.
    for (Case c : {Case{0, RTSHORT}, Case{32767, RTSHORT}, Case{-32768, RTSHORT},
                   Case{32768, RTLONG}, Case{-32769, RTLONG}, Case{2147483647, RTLONG}}) {
        sds_resbuf* rb = vt::sim::toResbuf(vt::sim::integer(c.v));
        ASSERT_NE(rb, nullptr);
        EXPECT_EQ(rb->restype, c.type) << c.v;
        // The value is read from the member that restype selects; the other one is not the one
        // that was set.
        EXPECT_EQ(rb->restype == RTSHORT ? rb->resval.rint : rb->resval.rlong, c.v);
        std::vector<ValuePtr> back;
        ASSERT_TRUE(vt::sim::fromResbuf(rb, &back));
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(print(back[0]), std::to_wstring(c.v));
        // The buffer belongs to the test and is released only after fromResbuf has read it.
        sds_relrb(rb);
    }
}

TEST_F(LispTest, ReaderAndEvaluatorErrors) {
    // A value in a message is cut short, however large it is.
    const std::wstring deep = std::wstring(900, L'(') + std::wstring(900, L')');
    // The printed form of deep starts with far more than sixty brackets, so a message cut at sixty
    // characters shows nothing else. For the long variable name the opening quote counts too,
    // which leaves room for 59 letters.
    const std::wstring sixty(60, L'(');
    struct Case {
        std::wstring source;
        std::wstring error;  // empty: any message
    };
    const Case cases[] = {
        {L"(list 1", L""},
        {L"(list 1))", L""},
        {L"\"open", L""},
        {L"(undefined-fn 1)", L""},
        {L"(strcat \"a\" 1)", L"bad argument type: stringp 1"},
        {L"((list) 1)", L"bad function: (LIST)"},
        {L"(setq 1 2)", L""},
        {L"(setvar \"NOSUCHVAR\" 1)", L""},
        {L"(setvar \"CMDECHO\" \"0\")", L""},
        {L"(nosuch)", L"no function definition: NOSUCH"},
        {L"(strcat \"a\" '" + deep + L")", L"bad argument type: stringp " + sixty + L"..."},
        {L"(" + deep + L" 1)", L"bad function: " + sixty + L"..."},
        {L"(setvar \"" + std::wstring(100, L'N') + L"\" 1)",
         L"AutoCAD variable setting rejected: \"" + std::wstring(59, L'N') + L"..."},
    };
    for (const Case& c : cases) {
        // Only the first 40 characters name the row, since the sources built from deep run to more
        // than 1800.
        const auto row = nextCase(toUtf8(c.source.substr(0, 40)));
        Host::EvalResult r = host().eval(c.source);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.error.empty());
        if (!c.error.empty()) {
            EXPECT_EQ(r.error, c.error);
        }
    }
}

TEST_F(LispTest, DefunBindsParametersAndLocalsDynamically) {
    // Both names get outer values first, so that a binding left behind by a later call would show.
    value(L"(setq x 'outer y 'outer)");
    // Here x is a parameter and y, after the slash, a local. The function is defined as Pair and
    // called as pair, which works because symbols are read in upper case.
    value(L"(defun Pair (x / y) (setq y (list x x)) y)");
    EXPECT_EQ(print(value(L"(pair 7)")), L"(7 7)");
    EXPECT_EQ(print(value(L"(list x y)")), L"(OUTER OUTER)") << "bindings restored";
    EXPECT_EQ(print(value(L"(type pair)")), L"USUBR");
    // The local y does not count as an argument: the function takes exactly one, so none and two
    // are both errors.
    EXPECT_FALSE(host().eval(L"(pair)").ok);
    EXPECT_FALSE(host().eval(L"(pair 1 2)").ok);
    // An error inside the body also restores the outer bindings.
    value(L"(defun boom (x) (undefined-fn))");
    EXPECT_FALSE(host().eval(L"(boom 1)").ok);
    EXPECT_EQ(print(value(L"x")), L"OUTER");
    // Runaway recursion is a Lisp error, not a crash.
    value(L"(defun loop (n) (loop n))");
    // The function has no end condition, so the test finishes only if the evaluator itself cuts
    // the recursion off.
    EXPECT_FALSE(host().eval(L"(loop 1)").ok);
}

TEST_F(LispTest, BuiltinsAndCommandLineOutput) {
    struct Case {
        const wchar_t* source;
        const wchar_t* printed;
    };
    // The rows run in order in one host, and settings last from one to the next: CMDECHO must be
    // read as 1 before the last row sets it to 0. In the row with (if 0 1) zero counts as true, as
    // only nil is false.
    const Case cases[] = {
        {L"(strcat \"ab\" \"\" \"c\")", L"\"abc\""},
        {L"(if nil 1 2)", L"2"},
        {L"(if 0 1)", L"1"},
        {L"(progn 1 2 3)", L"3"},
        {L"(car (cdr '(1 2 3)))", L"2"},
        {L"(cdr '(1))", L"nil"},
        {L"(nth 2 '(a b c))", L"C"},
        {L"(nth 5 '(a b c))", L"nil"},
        {L"(length '(1 2 3))", L"3"},
        {L"(= 2 2.0)", L"T"},
        {L"(= \"a\" \"b\")", L"nil"},
        {L"(+ 1 2)", L"3"},
        {L"(+ 1 2.5)", L"3.5"},
        {L"(type 1)", L"INT"},
        {L"(type 1.0)", L"REAL"},
        {L"(type \"s\")", L"STR"},
        {L"(type 'a)", L"SYM"},
        {L"(type '(1))", L"LIST"},
        {L"(type nil)", L"nil"},
        {L"(getvar \"cmdecho\")", L"1"},
        {L"(progn (setvar \"CMDECHO\" 0) (getvar \"CMDECHO\"))", L"0"},
    };
    for (const Case& c : cases) {
        ValuePtr v = value(c.source);
        ASSERT_TRUE(v) << toUtf8(c.source);
        EXPECT_EQ(print(v), c.printed) << toUtf8(c.source);
    }
    value(L"(princ \"a\\\"b\") (prin1 \"c\") (print 1)");
    // princ writes a"b bare, prin1 writes "c" with its quotes, and print puts a line break before
    // the value and a space after it. The exact match also requires that none of the rows above
    // wrote to the command line.
    EXPECT_EQ(host().commandLine(), L"a\"b\"c\"\n1 ");
    Host::EvalResult quiet = host().eval(L"(princ)");
    EXPECT_TRUE(quiet.ok);
    // Success without a value differs from nil: the pointer is null, so a caller must look at
    // noValue before using it.
    EXPECT_TRUE(quiet.noValue);
    EXPECT_FALSE(quiet.value);
}

TEST_F(LispTest, LoadReadsUtf8FormsThroughTheDriveMapping) {
    namespace fs = std::filesystem;
    const vt::test::TempDir temp;
    const fs::path& dir = temp.path();
    fs::create_directories(dir / "Prgs");
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before load opens it. The text starts with a byte order mark, which load must skip to
    // reach the first form.
    std::ofstream(dir / "Prgs" / "Vt_main.des", std::ios::binary)
        << "\xEF\xBB\xBF; program\n(setq JMENO \"Chybn\xC3\xA9\")\n(defun hello () \"hi\")\n";
    // Drive Q: for |dir| (on Windows |dir|'s own name), as a Lisp string writes it.
    const std::wstring q = vt::test::lispEscaped(vt::test::driveName('Q', dir));
    // The path passes through two layers of escaping: four backslashes in the C++ source are two
    // in the Lisp string and one in the file name. The temporary string lives until sds_command
    // returns, so its c_str() stays valid during the call.
    const auto load = [&](const std::wstring& rest) {
        return sds_command(RTSTR, (L"(load \"" + q + rest + L"\")").c_str(), RTNONE);
    };

    EXPECT_EQ(load(L"\\\\Prgs\\\\Vt_main.des"), RTNORM);
    // Checks the decoding as well: the two bytes C3 A9 in the file must arrive as the single
    // character U+00E9.
    EXPECT_EQ(host().printedSymbol(L"jmeno"), L"\"Chybn\u00e9\"");
    EXPECT_EQ(print(value(L"(hello)")), L"\"hi\"");

    EXPECT_EQ(load(L"\\\\Prgs\\\\Missing.des"), RTERROR);
    EXPECT_EQ(load(L"\\\\Prgs"), RTERROR) << "a folder";
    EXPECT_EQ(sds_command(RTSTR, L"(load \"W:\\\\unmapped.des\")", RTNONE), RTERROR);
    // With a second argument a failed load is no error but returns that argument, so value()
    // accepts the evaluation.
    EXPECT_EQ(print(value(L"(load \"" + q + L"\\\\none.des\" 'fallback)")), L"FALLBACK");
}

}  // namespace
