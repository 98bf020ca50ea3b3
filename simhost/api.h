// Symbol visibility of the simulated host's own C++ interface. The library
// is built with hidden visibility; what tests and the host command use is
// marked with VT_SIM_API.
#pragma once

#if defined(_WIN32)
#if defined(VT_BUILDING_HOST)
#define VT_SIM_API __declspec(dllexport)
#else
#define VT_SIM_API __declspec(dllimport)
#endif
#else
#define VT_SIM_API __attribute__((visibility("default")))
#endif
