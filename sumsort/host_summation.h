// The summation (summation.h) as the Lisp function runs it: each quantity
// file that cannot be read is shown by the host's alert (sds_alert). Part
// of vt_sumsort, which stands on the host; the summation itself does not.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vt {

// runSummation(stems, reportName, typ, prefix, pr, alert) with the host's
// alert.
int runHostSummation(const std::vector<std::wstring>& stems, std::wstring_view reportName, int typ,
                     std::wstring_view prefix, std::wstring_view pr);

}  // namespace vt
