/*
 * Walks the argument chain once, front to back, and stops with an alert at the first item that
 * breaks the expected shape. PR and PATH are copied into strings, while the stems stay in the
 * chain and are reached by pointer, so the chain must outlive their use. Two helpers then work on
 * plain strings, without the chain.
 */
#include "sumsort/arguments.h"

namespace vt {

namespace {

const wchar_t kNoArguments[] =
    L"Chybi vstupni parametry: mo-sumsort PR '(\"F1\" \"F2\" .. \"Fi\") [TYP] [PATH] !!!";
const wchar_t kPrNotString[] = L"Parametr PR musi byt retezec !";
const wchar_t kTooFew[] = L"Malo parametru !";
const wchar_t kNotList[] = L"Parametr '(\"F1\" \"F2\" .. \"Fi\") musi byt seznam retezcu !";
const wchar_t kConfused[] = L"!!! Totalni zmatek v parametrech !!!";
const wchar_t kNoStem[] = L"Musi byt udan alespon parametr F1";
const wchar_t kExtra[] = L"Parametry navic !!!";

int refuse(const wchar_t* alert) {
    sds_alert(alert);
    return 1;
}

// A null string reads as empty text, since a std::wstring must not be assigned a null pointer.
const wchar_t* textOf(const sds_resbuf* item) {
    return item->resval.rstring != nullptr ? item->resval.rstring : L"";
}

}  // namespace

int checkArgumentChain(const sds_resbuf* chain, std::wstring& pr, const sds_resbuf*& firstStem,
                       int& typ, std::wstring& path) {
    typ = 0;
    path.clear();
    const sds_resbuf* item = chain;
    if (item == nullptr) return refuse(kNoArguments);
    if (item->restype != RTSTR) return refuse(kPrNotString);
    pr = textOf(item);

    item = item->rbnext;
    if (item == nullptr) return refuse(kTooFew);
    if (item->restype != RTLB) return refuse(kNotList);

    item = item->rbnext;
    // Set before the item is tested: after a refusal it may be null or no string.
    firstStem = item;
    int stems = 0;
    while (item != nullptr && item->restype == RTSTR) {
        ++stems;
        item = item->rbnext;
    }
    // Tested before the count: ("F1" 5) stops at the 5 and is refused here, while a closed empty
    // list goes on to kNoStem.
    if (item == nullptr || item->restype != RTLE) return refuse(kConfused);
    if (stems == 0) return refuse(kNoStem);

    bool haveTyp = false;
    bool havePath = false;
    for (item = item->rbnext; item != nullptr; item = item->rbnext) {
        // The flags, not the values, tell what was given, so a second integer is refused even
        // after a TYP of 0.
        if (item->restype == RTSHORT && !haveTyp) {
            haveTyp = true;
            typ = item->resval.rint;
        } else if (item->restype == RTSTR && !havePath) {
            havePath = true;
            path = textOf(item);
        } else {
            return refuse(kExtra);
        }
    }
    return 0;
}

int checkSumsortArguments(std::wstring& pr, const sds_resbuf*& firstStem, int& typ,
                          std::wstring& path, ResbufList& chain) {
    typ = 0;
    path.clear();
    chain.reset(sds_getargs());
    return checkArgumentChain(chain.get(), pr, firstStem, typ, path);
}

void ensurePathSeparator(std::wstring& path) {
    // An empty path stays empty, and back() needs at least one character.
    if (path.empty()) return;
    const wchar_t last = path.back();
    if (last != L'\\' && last != L':') path += L'\\';
}

std::wstring reportFileName(const std::wstring& prefix, const std::wstring& pr) {
    return prefix + pr + L".tmp";
}

}  // namespace vt
