// Placeholder handler until the summation lands.
#include "sumsort/sumsort.h"

namespace vt {

int mo_sumsort(sds_resbuf*) {
    sds_retvoid();
    return RTNORM;
}

}  // namespace vt
