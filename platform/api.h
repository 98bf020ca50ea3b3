// Which functions cross a library boundary, and in which direction. The
// libraries are built with hidden visibility; only what is marked here is
// seen by another library.
//
// VT_PLUGIN_API  the plug-in's own entry points. On Windows their export
//                names come from the plug-in's module definition file, so
//                the mark is empty there.
// VT_HOST_API    what the host process provides: the sds_ functions, the
//                runtime's classes and functions (VT_RUNTIME_API), the
//                simulated host's own interface (VT_SIM_API) and, off
//                Windows, the stand-ins of the Windows calls
//                (platform/winapi/win32.h). Exported by the library that
//                is built with VT_BUILDING_HOST (the simulated host) or
//                VT_BUILDING_RUNTIME (a runtime built on its own), imported
//                by everything else.
#pragma once

#if defined(_WIN32)
#define VT_DLL_EXPORT __declspec(dllexport)
#define VT_DLL_IMPORT __declspec(dllimport)
#define VT_PLUGIN_API
#else
#define VT_DLL_EXPORT __attribute__((visibility("default")))
#define VT_DLL_IMPORT __attribute__((visibility("default")))
#define VT_PLUGIN_API __attribute__((visibility("default")))
#endif

#if defined(VT_BUILDING_HOST) || defined(VT_BUILDING_RUNTIME)
#define VT_HOST_API VT_DLL_EXPORT
#else
#define VT_HOST_API VT_DLL_IMPORT
#endif
#define VT_RUNTIME_API VT_HOST_API
#define VT_SIM_API VT_HOST_API
