#include "sumsort/sumsort.h"

#include <string>

#include "host/resbuf.h"
#include "sumsort/arguments.h"
#include "sumsort/summation.h"

namespace vt {

namespace {

const wchar_t kFileMessage[] = L"\nChyba pri otvirani souboru !";
const wchar_t kMemoryMessage[] = L"\nChyba pri alokaci pameti ( asi ji je malo ) !";

void summarise() {
    std::wstring pr;
    std::wstring path;
    const sds_resbuf* firstStem = nullptr;
    int typ = 0;
    ResbufList chain;
    if (checkSumsortArguments(pr, firstStem, typ, path, chain) != 0) return;

    ensurePathSeparator(path);
    const std::wstring reportName = reportFileName(path, pr);
    const int result = runSummation(firstStem, reportName, typ, path, pr);
    if (result == kSummationFileFailed) sds_printf(kFileMessage);
    if (result == kSummationOutOfMemory) sds_printf(kMemoryMessage);
}

}  // namespace

int mo_sumsort(sds_resbuf*) {
    try {
        summarise();
    } catch (...) {
        // A working text that could not be obtained: no summation, no message.
    }
    sds_retvoid();
    return RTNORM;
}

}  // namespace vt
