// The default settings of the application's global Lisp symbols: 172
// construction settings, 14 room description settings and 7 product
// schedule lists, each table assigned in its fixed order.
//
// Each initialiser first asks for the arguments of the Lisp call in
// progress; when there are any it shows the alert kBadArgumentsGprk
// and returns RTERROR without assigning anything. Otherwise every entry's
// value is built, handed to sds_putsym and released before the next entry;
// a refused assignment is passed over. RTNORM after the last entry.
//
// setConstructionDefaults reads the Lisp constant PI once, after entry 119,
// for the two entries computed from it (TN-BBSTSCH and TN-ALSTSCH). When PI
// cannot be read as a real, the double nearest to pi stands in for it.
#pragma once

#include "platform/odrx/OdString.h"

namespace vt {

int setConstructionDefaults();
int setRoomDefaults();
int setProductScheduleDefaults();

// Runs the three initialisers in the order above and disregards their
// results. |programsDir| is the runner's own copy, which nothing reads.
// Returns 1.
int setAllDefaults(OdString programsDir);

}  // namespace vt
