// The defaults tables. Every 0 in a text is the digit zero and every O the
// capital letter; "I" is the capital letter I.
#include "startup/defaults_tables.h"

#include <array>

namespace vt::defaults {
namespace {

// clang-format off
constexpr std::array<Entry, 172> kConstruction = {{
    // 1 to 16.
    text(L"GUM", L"O"),
    integer(L"GTL1", 450),
    integer(L"GTL2", 450),
    integer(L"GVRS", 2),
    text(L"GFI", L"1"),
    text(L"GUK", L"N"),
    integer(L"POSOS", 0),
    text(L"GINS", L"SS"),
    integer(L"GXS", 450),
    integer(L"GYS", 450),
    text(L"GBLOK", L"PR_O1"),
    text(L"GPSL", L"0"),
    integer(L"GTOB", 50),
    integer(L"OVYS1", 1000),
    integer(L"OVYS2", 0),
    integer(L"GPRIZ", 100),
    // 17 to 28: the GIZ family.
    integer(L"GIZH", 25),
    integer(L"GIZ", 25),
    integer(L"GIZ1", 25),
    integer(L"GIZ2", 25),
    integer(L"GIZVZ", 0),
    integer(L"GIZBZ", 25),
    integer(L"GIZBK", 0),
    text(L"GIZTV", L"NIC"),
    text(L"GIZBL", L"0"),
    integer(L"GIZDV", 1),
    text(L"GIZVK", L"1"),
    integer(L"GIZPR", 150),
    // 29 to 47.
    text(L"GOBL", L"N"),
    text(L"GZPU", L"I"),
    integer(L"GPOL", 0),
    text(L"GMO", L"P"),
    text(L"GOX", L"1"),
    text(L"GOY", L"1"),
    integer(L"GPX", 4),
    integer(L"GPY", 3),
    integer(L"GVX", 3000),
    integer(L"GVY", 3000),
    integer(L"GPOS", 300),
    text(L"GDD", L"DV-JL"),
    integer(L"GVD", 1970),
    integer(L"GVDD", 2100),
    text(L"GDP", L"1"),
    text(L"GDZ", L"1"),
    text(L"GPD", L"0"),
    text(L"GBD", L"0"),
    integer(L"GRBOC", 0),
    // 48 to 59: the GRD family and its companions.
    text(L"GOD", L"001"),
    integer(L"GRD1", 900),
    integer(L"GRD2", 1200),
    integer(L"GRD3", 150),
    integer(L"GRD4", 150),
    integer(L"GRD5", 1200),
    integer(L"GRD6", 150),
    text(L"DEFD", L"A"),
    text(L"GRED", L"0"),
    text(L"GLOD", L"LD0M"),
    text(L"GLOO", L"LO0M"),
    text(L"GOO", L"001"),
    // 60 to 76: the GRO family and its companions.
    integer(L"GDIST", 500),
    integer(L"GVO", 900),
    integer(L"GVOP", 900),
    text(L"GPO", L"0"),
    integer(L"GRO1", 1200),
    text(L"GLOM", L"LO0M"),
    integer(L"GKD", 3000),
    integer(L"GRO2", 1200),
    integer(L"GRO3", 0),
    integer(L"GRO4", 150),
    integer(L"GRO5", 100),
    integer(L"GRO6", 50),
    integer(L"GRO7", 250),
    integer(L"GRO8", 50),
    text(L"GREO", L"0"),
    integer(L"GRO9", 150),
    text(L"DEFO", L"A"),
    // 77 to 81: names ending in DI.
    integer(L"GVPDI", 0),
    integer(L"GVDI", 900),
    integer(L"GHDI", 150),
    integer(L"GSDI1", 600),
    integer(L"GSDI2", 600),
    // 82 to 95.
    integer(L"GKL", 3),
    text(L"GKV", L"P"),
    integer(L"GKCS", 3),
    integer(L"GSSCH", 80),
    integer(L"GUSCH", 900),
    text(L"GRPS", L"RA"),
    integer(L"GSS", 1200),
    integer(L"GSS2", 600),
    integer(L"GDS", 1800),
    integer(L"GOS", 0),
    integer(L"GOSTX", 0),
    text(L"GDZS", L"S"),
    integer(L"GSST", 300),
    integer(L"GPST", 6),
    // 96 to 119: the S family.
    text(L"REZ", L"N"),
    text(L"GCAR", L"C"),
    text(L"STV", L"SCH1"),
    text(L"SOR", L"PT"),
    text(L"STVP", L"SCHP1"),
    text(L"SKC", L"SCHK0"),
    integer(L"SSSCH", 100),
    text(L"SZL", L"1"),
    text(L"SZP", L"1"),
    integer(L"SUZL", 50),
    integer(L"SUZP", 50),
    integer(L"SKV", 3300),
    text(L"SKVZ", L"1"),
    integer(L"CSOD", 1),
    text(L"CSO", L"1"),
    text(L"SRE", L"0"),
    text(L"SRC", L"0"),
    text(L"SINS", L"SCHUL"),
    integer(L"SNSR", 1200),
    integer(L"SVSR", 1200),
    integer(L"SSSR", 1200),
    text(L"SOP", L"1"),
    text(L"SOL", L"1"),
    integer(L"SVR", 1000),
    // 120 to 137: the TN family; PI is read before the first of them.
    integer(L"TN-SETSCH", 1),
    integer(L"TN-ZRCSCH", 300),
    integer(L"TN-RSCH", 1500),
    integer(L"TN-BSCH", 1200),
    integer(L"TN-DSCH", 3500),
    integer(L"TN-VSCH", 3000),
    real(L"TN-ALSCH", 270.0),
    integer(L"TN-POCSCH", 15),
    integer(L"TN-RSTSCH", 900),
    integer(L"TN-BSTSCH", 250),
    computed(L"TN-BBSTSCH", Kind::PiBalance),
    real(L"TN-VSTSCH", 200.0),
    computed(L"TN-ALSTSCH", Kind::PiAngle),
    integer(L"TN-TLSTSCH", 50),
    integer(L"TN-TLDSCH", 100),
    text(L"TN-REZ", L"1"),
    text(L"TN-CERCH", L"1"),
    computed(L"TN-ZABR", Kind::Pairs),
    // 138 to 172.
    text(L"GAA", L"N"),
    text(L"GAD", L"O"),
    text(L"DGAA", L"NH"),
    text(L"DGAD", L"OS"),
    integer(L"DGMR", 1),
    text(L"GKLE", L"KL1"),
    integer(L"GVPA", 1500),
    integer(L"GVVK", 2100),
    integer(L"GVKO", 0),
    integer(L"GSVY", 3000),
    text(L"GTYK", L"T"),
    text(L"GOBK", L"1"),
    text(L"GTVP", L"R"),
    text(L"GIBP", L"ST"),
    text(L"GKOK", L"1"),
    text(L"GPOK", L"1"),
    integer(L"GPOSK", 0),
    text(L"GPPK", L"0"),
    text(L"GTPK", L"PR"),
    text(L"GRRP", L"0"),
    integer(L"GXRP", 150),
    integer(L"GYRP", 150),
    text(L"GVPK", L"VM"),
    integer(L"GX1K", 150),
    integer(L"GX2K", 150),
    integer(L"GX3K", 150),
    integer(L"GY1K", 450),
    integer(L"GY2K", 150),
    integer(L"GY3K", 150),
    integer(L"GPCK", 1),
    text(L"GNOK", L"0"),
    text(L"GSRK", L"1"),
    text(L"GZAP", L"WC1"),
    text(L"GZAPT", L"WC"),
    text(L"GDOPL", L"S001P"),
}};

// The declared size has to follow the rows. One row too many does not compile; one too few leaves
// a zeroed last entry, which the name check below catches. Rows with an empty text still assign
// the symbol: it then holds an empty string, which Lisp does not treat as nil. The accented
// letters are written as universal character names, so the texts do not depend on the encoding of
// the source file; each takes exactly four hex digits, so the letter after it is not swallowed.
constexpr std::array<Entry, 14> kRoom = {{
    text(L"GPR1", L"A1"),
    text(L"GPR2", L"A2"),
    integer(L"GTPR", 2),
    integer(L"GPPR", 30),
    text(L"GVPR", L"1"),
    text(L"grozm", L"rozm.VTD"),
    text(L"GNM", L"POKOJ"),
    text(L"GPM", L"POVLAK PVC"),
    text(L"GOM", L"OM\u00cdTKA V\u00c1PENN\u00c1"),
    text(L"GMM", L"MALBA V\u00c1PENN\u00c1"),
    text(L"GPOZM", L""),
    text(L"GOZM", L"03"),
    text(L"GPDM", L""),
    text(L"GSKL", L""),
}};

// Each row gives the symbol, the number of strings and the unit. SEZ-FA, for example, becomes six
// empty strings, "m^2" and three more empty strings, ten in all. The unit of SEZ-KA is itself
// empty, so its list is nine empty strings. A row with no unit needs an empty text here, not a
// null pointer, because the unit is placed among the strings of the list as it stands.
constexpr std::array<ScheduleList, 7> kProductSchedule = {{
    {L"SEZ-FA", 10, L"m^2"},
    {L"SEZ-KA", 9, L""},
    {L"SEZ-TR", 13, L"ks"},
    {L"SEZ-ZA", 13, L"ks"},
    {L"SEZ-KL", 11, L"bm"},
    {L"SEZ-PL", 13, L"ks"},
    {L"SEZ-PO", 13, L"ks"},
}};
// clang-format on

template <class Table>
constexpr bool everyEntryNamed(const Table& table) {
    // Works for both row types because each has a member called symbol. If a row were deleted from
    // a table while its declared size stayed, the last element would be zero-initialised, its
    // symbol would be null and the result false.
    for (const auto& entry : table)
        if (entry.symbol == nullptr) return false;
    // Names are compared with null only, so an empty or a repeated name also passes.
    return true;
}
// The order of the rows is not covered by this check. kEntriesBeforePi is a position in
// kConstruction, so adding or removing a row among the first 119 calls for changing that constant
// too; otherwise PI is read before a different row.
static_assert(everyEntryNamed(kConstruction) && everyEntryNamed(kRoom) &&
              everyEntryNamed(kProductSchedule));

// Guards the array arithmetic in the assign overload for schedule lists, which does no range check
// of its own when it places the unit and cuts the span.
constexpr bool unitsInRange() {
    // Lengths 7 to 13 pass. With 6 the span would end just before the unit at index 6 and lose it;
    // with 14 it would reach past the 13 slots of the array. A longer list therefore needs
    // kMaxScheduleElements raised first.
    for (const ScheduleList& list : kProductSchedule)
        if (list.elements <= kUnitPosition || list.elements > kMaxScheduleElements) return false;
    return true;
}
// A bad length stops the build, so no run-time test is needed.
static_assert(unitsInRange());

}  // namespace

// The span is a view of a constant with static storage, so callers may keep it without copying.
// Row order is part of the contract: setConstructionDefaults counts positions in this span.
std::span<const Entry> constructionDefaults() { return kConstruction; }
std::span<const Entry> roomDefaults() { return kRoom; }
// The distinct row type makes the caller's assign resolve to the overload that builds a list.
std::span<const ScheduleList> productScheduleDefaults() { return kProductSchedule; }

}  // namespace vt::defaults
