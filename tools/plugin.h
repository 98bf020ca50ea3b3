// Loading the plug-in library the way the CAD host does: the library is
// opened and its three entry points are looked up under their exported
// names (the runtime's two queries under their C++ names).
#pragma once

#include <string>

#include "module/entry_points.h"
#include "platform/odrx/OdRxObject.h"
#include "platform/winapi/win32.h"

namespace vt::tools {

struct Plugin {
    void* handle = nullptr;  // what the system loader gave; the module's HINSTANCE
    void (*getApiVersion)(int&, int&, int&, int&) = nullptr;
    OdRxModule* (*createModuleObject)(HINSTANCE&) = nullptr;
    int (*entryPoint)(int) = nullptr;
};

// Opens the library file (named in UTF-8) and finds its entry points.
// False, with a message, when the file cannot be loaded or an entry point is
// missing (the library is then closed again).
bool loadPlugin(const std::string& path, Plugin* plugin, std::string* error);

// The folder of the running executable, with a final separator.
std::string executableFolder();

// The plug-in's file name, as it lies beside the host command.
#if defined(_WIN32)
inline constexpr const char* kPluginFileName = "vtdrx.dll";
#else
inline constexpr const char* kPluginFileName = "vtdrx.so";
#endif

}  // namespace vt::tools
