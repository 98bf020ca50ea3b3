/*
 * Turns the module flags into requests to the host's Lisp side, one for each menu group that is
 * wanted. loadVtMenu reads the flags once, stops early when none is set or GENV yields no
 * directory, then walks the constant group table and sends each request through sds_invoke. Host
 * lists are held by ResbufList, so early returns and skipped groups still release them.
 */
#include "menus/menus.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "host/resbuf.h"
#include "host/string_list.h"
#include "platform/odrx/OdString.h"
#include "startup/startup.h"

namespace vt {
namespace {

constexpr std::size_t kMaxMenus = 4;

struct MenuGroup {
    const wchar_t* name;
    std::array<const wchar_t*, kMaxMenus> menus;
    // Must equal the number of names listed: the slots after them are null and must not reach the
    // host as strings. POPISY uses 2 of its 4 slots.
    std::size_t menuCount;
    // The flag that switches the group on besides the complete flag; none
    // for the group that every module needs.
    std::int32_t ModuleFlags::*alone;
};

constexpr MenuGroup kMenuGroups[] = {
    {L"VEKTOMA", {L"VT_Vektoma"}, 1, nullptr},
    {L"KONSTRUKCE",
     {L"VT_STENY", L"VT_OTVORY", L"VT_SCHODISTE", L"VT_DOPLNKY"},
     4,
     &ModuleFlags::construction},
    {L"POPISY", {L"VT_MISTNOSTI", L"VT_POPIS"}, 2, &ModuleFlags::descriptions},
    {L"VYROBKY", {L"VT_VYROBKY"}, 1, &ModuleFlags::products},
    {L"POMUCKY", {L"VT_VRSTVY"}, 1, &ModuleFlags::tools},
};

bool isSet(std::int32_t flag) { return flag == 1; }

bool anySet(const ModuleFlags& flags) {
    return isSet(flags.complete) || isSet(flags.construction) || isSet(flags.descriptions) ||
           isSet(flags.products) || isSet(flags.tools);
}

// A group without a flag of its own passes even with all flags clear, so loadVtMenu has to test
// anySet first.
bool wanted(const MenuGroup& group, const ModuleFlags& flags) {
    return group.alone == nullptr || isSet(flags.complete) || isSet(flags.*group.alone);
}

// The menu directory from GENV; false when GENV holds no string.
bool menuDirectory(OdString* directory) {
    ResbufList value;
    if (sds_getsym(L"GENV", value.out()) != RTNORM || !value) return false;
    // The list owns rstring and is freed on return, so the text is copied into the caller's string
    // here.
    const sds_resbuf* item = value.get();
    if (item->restype != RTSTR || item->resval.rstring == nullptr) return false;
    *directory = OdString(item->resval.rstring) + L"\\";
    return true;
}

}  // namespace

int loadVtMenu(sds_resbuf*) {
    const ModuleFlags flags = moduleFlags();
    if (!anySet(flags)) return RTNORM;
    OdString directory;
    if (!menuDirectory(&directory)) return RTNORM;

    for (const MenuGroup& group : kMenuGroups) {
        if (!wanted(group, flags)) continue;
        const std::span<const wchar_t* const> menus(group.menus.data(), group.menuCount);
        ResbufList request = buildWithStringList<kMaxMenus>(menus, RTSTR, L"loadMenuExt", RTSTR,
                                                            directory.c_str(), RTSTR, group.name);
        // A request that could not be built skips only its own group; later groups are still
        // tried.
        if (!request) continue;
        ResbufList answer;
        sds_invoke(request.get(), answer.out());
    }
    return RTNORM;
}

}  // namespace vt
