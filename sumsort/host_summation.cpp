/*
 * Runs the summation with a callback that shows the names it receives through sds_alert.
 */
#include "sumsort/host_summation.h"

#include "host/sds.h"
#include "sumsort/summation.h"

namespace vt {

namespace {

void alertThroughHost(std::wstring_view name) {
    // A view need not end in a null character; the copy does.
    const std::wstring text(name);
    sds_alert(text.c_str());
}

}  // namespace

int runHostSummation(const std::vector<std::wstring>& stems, std::wstring_view reportName, int typ,
                     std::wstring_view prefix, std::wstring_view pr) {
    return runSummation(stems, reportName, typ, prefix, pr, &alertThroughHost);
}

}  // namespace vt
