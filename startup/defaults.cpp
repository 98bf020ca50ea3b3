/*
 * Turns rows of constant tables into assignments of global Lisp symbols. The three initialisers
 * share one pattern: refuse arguments, take a span from the tables, and pass each row to the
 * assign overload for its row type. The scalar overload switches on the row's kind, while the
 * schedule overload builds a list of strings. Nothing is remembered between calls, so running an
 * initialiser again writes its symbols over.
 */
#include "startup/defaults.h"

#include <array>
#include <numbers>

#include "host/resbuf.h"
#include "host/string_list.h"
#include "startup/defaults_tables.h"
#include "startup/messages.h"

namespace vt {
namespace {

using defaults::Entry;
using defaults::Kind;

// True when the Lisp call in progress carries arguments; the refusal alert
// is then shown.
bool refuseArguments() {
    ResbufList args(sds_getargs());
    if (!args) return false;
    sds_alert(kBadArgumentsGprk);
    return true;
}

// The value of the Lisp constant PI, or the double nearest to pi when the
// host cannot give it as a real.
double readPi() {
    ResbufList value;
    const int status = sds_getsym(L"PI", value.out());
    // The type is tested as well as the status: a Lisp program can rebind PI to an integer or a
    // string, and rreal would then be the wrong union member.
    if (status == RTNORM && value && value.get()->restype == RTREAL)
        return value.get()->resval.rreal;
    return std::numbers::pi;
}

void assign(const Entry& entry, double p) {
    switch (entry.kind) {
        case Kind::Short:
            putSymbol(entry.symbol, RTSHORT, entry.integer, RTNONE);
            break;
        case Kind::Text:
            putSymbol(entry.symbol, RTSTR, entry.text, RTNONE);
            break;
        case Kind::Real:
            putSymbol(entry.symbol, RTREAL, entry.real, RTNONE);
            break;
        case Kind::PiBalance:
            // With p = 3.14159 this is 20.944 / 14, about 1.496.
            putSymbol(entry.symbol, RTREAL, ((p + p) * 900.0 / 270.0) / 14.0, RTNONE);
            break;
        case Kind::PiAngle:
            // Dividing by 180 after multiplying by p turns degrees into radians: 19.2857 degrees
            // give about 0.3366.
            putSymbol(entry.symbol, RTREAL, (p * 19.285714285714285) / 180.0, RTNONE);
            break;
        case Kind::Pairs:
            // The first RTLB and the last RTLE enclose the outer list; each must keep its partner.
            putSymbol(entry.symbol, RTLB, RTLB, RTSHORT, 1, RTSHORT, 1, RTLE, RTLB, RTSHORT, 1,
                      RTSHORT, 4, RTLE, RTLE, RTNONE);
            break;
    }
}

void assign(const defaults::ScheduleList& list) {
    std::array<const wchar_t*, defaults::kMaxScheduleElements> texts;
    // Slots not filled here would be indeterminate pointers, later read as strings.
    texts.fill(L"");
    texts[defaults::kUnitPosition] = list.unit;
    const std::span<const wchar_t* const> elements(texts.data(), list.elements);
    ResbufList value = buildWithStringList<defaults::kMaxScheduleElements>(elements);
    if (value) sds_putsym(list.symbol, value.get());
}

}  // namespace

int setConstructionDefaults() {
    if (refuseArguments()) return RTERROR;
    const std::span<const Entry> table = defaults::constructionDefaults();
    double p = 0.0;
    for (std::size_t i = 0; i < table.size(); ++i) {
        // The computed rows are at indexes 129 and 131, so the 0.0 that p starts with never
        // reaches them.
        if (i == defaults::kEntriesBeforePi) p = readPi();
        assign(table[i], p);
    }
    return RTNORM;
}

int setRoomDefaults() {
    if (refuseArguments()) return RTERROR;
    // The 0.0 is a filler for p: the room table has no computed row.
    for (const Entry& entry : defaults::roomDefaults()) assign(entry, 0.0);
    return RTNORM;
}

int setProductScheduleDefaults() {
    if (refuseArguments()) return RTERROR;
    for (const defaults::ScheduleList& list : defaults::productScheduleDefaults()) assign(list);
    return RTNORM;
}

int setAllDefaults(OdString /*programsDir*/) {
    setConstructionDefaults();
    setRoomDefaults();
    setProductScheduleDefaults();
    return 1;
}

}  // namespace vt
