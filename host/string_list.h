// Building a host list whose tail is a bracketed list of strings, when the
// number of strings is known only at run time.
//
// sds_buildlist takes its items as variadic arguments, so the number of
// items is fixed where it is called. buildWithStringList instantiates one
// call per possible count up to MaxTexts and picks the one that matches:
//
//   buildWithStringList<4>(menus, RTSTR, L"loadMenuExt", RTSTR, dir)
//
// builds RTSTR "loadMenuExt", RTSTR dir, RTLB, one RTSTR per text, RTLE,
// RTNONE. The result is empty when more than MaxTexts texts are given or the
// host could not build the list.
#pragma once

#include <cstddef>
#include <span>
#include <tuple>
#include <utility>

#include "host/resbuf.h"

namespace vt {

namespace detail {

template <std::size_t Count, ListItem... Head>
ResbufList buildWithTexts(const wchar_t* const* texts, Head... head) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        return std::apply(
            [&](auto... items) { return build(head..., RTLB, items..., RTLE, RTNONE); },
            std::tuple_cat(std::make_tuple(RTSTR, texts[I])...));
    }
    (std::make_index_sequence<Count>{});
}

}  // namespace detail

template <std::size_t MaxTexts, ListItem... Head>
ResbufList buildWithStringList(std::span<const wchar_t* const> texts, Head... head) {
    ResbufList out;
    [&]<std::size_t... Count>(std::index_sequence<Count...>) {
        (void)((texts.size() == Count
                    ? (out = detail::buildWithTexts<Count>(texts.data(), head...), true)
                    : false) ||
               ...);
    }
    (std::make_index_sequence<MaxTexts + 1>{});
    return out;
}

}  // namespace vt
