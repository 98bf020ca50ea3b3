/*
 * Loads the plug-in with dlopen and finds the executable's folder through /proc. loadPlugin fills
 * a local Plugin and copies it out once every entry point is found, so a failure leaves *plugin
 * unchanged.
 */
#include <dlfcn.h>
#include <unistd.h>

#include "tools/plugin.h"

namespace vt::tools {
namespace {

template <class Fn>
bool lookUp(void* handle, const char* name, Fn* fn, std::string* error) {
    void* address = dlsym(handle, name);
    if (address == nullptr) {
        *error = std::string("entry point not found: ") + name;
        return false;
    }
    *fn = reinterpret_cast<Fn>(address);
    return true;
}

}  // namespace

bool loadPlugin(const std::string& path, Plugin* plugin, std::string* error) {
    // RTLD_NOW makes unresolved functions fail here rather than at their first call; RTLD_LOCAL
    // keeps the library's symbols from later loads.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        *error = "cannot load " + path + ": " + (why ? why : "unknown error");
        return false;
    }
    Plugin found;
    found.handle = handle;
    if (!lookUp(handle, kApiVersionExport, &found.getApiVersion, error) ||
        !lookUp(handle, kCreateModuleExport, &found.createModuleObject, error) ||
        !lookUp(handle, kEntryPointExport, &found.entryPoint, error)) {
        dlclose(handle);
        return false;
    }
    *plugin = found;
    return true;
}

std::string executableFolder() {
    std::string path(4096, '\0');
    ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (n <= 0) return "./";
    // readlink adds no terminator, so its count sets the length. /opt/vt/vektoma then yields
    // /opt/vt/.
    path.resize(static_cast<std::size_t>(n));
    return path.substr(0, path.rfind('/') + 1);
}

}  // namespace vt::tools
