// Symbol visibility of the simulated host's own C++ interface (VT_SIM_API):
// what tests and the host command use of it.
#pragma once

#include "platform/api.h"
