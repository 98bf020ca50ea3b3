#include "sumsort/sumsort.h"

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/resbuf.h"
#include "sumsort/arguments.h"
#include "sumsort/host_summation.h"
#include "sumsort/summation.h"

namespace vt {

namespace {

const wchar_t kFileMessage[] = L"\nChyba pri otvirani souboru !";
const wchar_t kMemoryMessage[] = L"\nChyba pri alokaci pameti ( asi ji je malo ) !";

// The stems: |firstStem| and the RTSTR items after it, up to the first item
// of another type.
std::vector<std::wstring> stemsFrom(const sds_resbuf* firstStem) {
    std::vector<std::wstring> stems;
    for (const sds_resbuf* item = firstStem; item != nullptr && item->restype == RTSTR;
         item = item->rbnext) {
        stems.emplace_back(item->resval.rstring != nullptr ? item->resval.rstring : L"");
    }
    return stems;
}

// The command: its arguments, the summation and the message of a failure.
void runCommand() {
    std::wstring pr;
    std::wstring path;
    const sds_resbuf* firstStem = nullptr;
    int typ = 0;
    ResbufList chain;
    if (checkSumsortArguments(pr, firstStem, typ, path, chain) != 0) return;

    ensurePathSeparator(path);
    const std::wstring reportName = reportFileName(path, pr);
    int result = kSummationOutOfMemory;
    try {
        result = runHostSummation(stemsFrom(firstStem), reportName, typ, path, pr);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    if (result == kSummationFileFailed) sds_printf(kFileMessage);
    if (result == kSummationOutOfMemory) sds_printf(kMemoryMessage);
}

}  // namespace

int mo_sumsort(sds_resbuf*) {
    try {
        runCommand();
    } catch (...) {
        // A working text that could not be obtained: no summation, no message.
    }
    sds_retvoid();
    return RTNORM;
}

}  // namespace vt
