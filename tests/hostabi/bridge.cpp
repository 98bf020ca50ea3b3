/*
 * Puts C-linkage functions over the simulated host singleton, passing only integers, pointers and
 * wide text so that no C++ class crosses the boundary. vtBridgeStart fills the registry and
 * installs the output callbacks, so it has to run before the load request and the evaluations.
 * Standard output goes through one shared output object, and that object's line is ended before
 * anything is written to standard error.
 */
#include <windows.h>
// after windows.h, which it needs
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/path.h"
#include "simhost/simhost.h"
#include "tools/output.h"

#define VT_BRIDGE extern "C"

namespace {

using vt::sim::Host;

vt::tools::Output& output() {
    static vt::tools::Output out(stdout);
    return out;
}

const std::vector<std::wstring>& arguments() {
    // Parsed once and kept for the life of the process, so the pointers that vtBridgeArgument
    // hands out stay valid.
    static const std::vector<std::wstring> args = [] {
        std::vector<std::wstring> found;
        int count = 0;
        wchar_t** list = CommandLineToArgvW(GetCommandLineW(), &count);
        // Starts at 1 to skip the program's name: with "bricscad.exe a.reg (sw)", index 0 is a.reg
        // and index 1 is (sw).
        for (int i = 1; list != nullptr && i < count; ++i) found.emplace_back(list[i]);
        LocalFree(list);
        return found;
    }();
    return args;
}

}  // namespace

VT_BRIDGE int vtBridgeArgumentCount() { return static_cast<int>(arguments().size()); }

VT_BRIDGE const wchar_t* vtBridgeArgument(int index) {
    return index >= 0 && index < vtBridgeArgumentCount() ? arguments()[index].c_str() : L"";
}

VT_BRIDGE int vtBridgeStart(const wchar_t* registryFile) {
    _setmode(_fileno(stdout), _O_BINARY);  // line ends as the host command writes them
    std::ifstream in(registryFile, std::ios::binary);
    if (!in) return 0;
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<vt::sim::RegEntry> entries;
    std::wstring why;
    // Returns before the host is touched, as for a file that does not open.
    if (!vt::sim::parseRegFile(bytes, &entries, &why)) return 0;
    Host& host = Host::instance();
    for (const vt::sim::RegEntry& e : entries) host.registry().setString(e.key, e.name, e.value);
    host.reset();
    vt::tools::Output& out = output();
    // The callbacks hold a reference to the output object, which is valid after this function
    // returns because the object is a function-local static.
    host.setOutput([&out](std::wstring_view text) { out.text(text); },
                   [&out](std::wstring_view text) { out.line(L"[alert] " + std::wstring(text)); },
                   [&out](std::wstring_view text) { out.line(L"[fail] " + std::wstring(text)); });
    return 1;
}

VT_BRIDGE void* vtBridgeSdsFunction(const char* name) {
    HMODULE host = GetModuleHandleW(L"vt_simhost.dll");
    return host != nullptr ? reinterpret_cast<void*>(GetProcAddress(host, name)) : nullptr;
}

VT_BRIDGE int vtBridgeLoad(int (*entryPoint)(int request)) {
    Host::instance().attachModule(entryPoint);
    return Host::instance().sendLoadRequest();
}

VT_BRIDGE int vtBridgeEvaluate(const wchar_t* source) {
    const Host::EvalResult result = Host::instance().eval(source);
    if (!result.ok) {
        output().endLine();
        std::fprintf(stderr, "; error: %s\n", vt::platform::toUtf8(result.error).c_str());
        return 0;
    }
    // A null value writes no line but still counts as success.
    if (result.value) output().line(vt::sim::print(result.value));
    return 1;
}

VT_BRIDGE long vtBridgeLiveBuffers() { return Host::instance().liveBuffers(); }
VT_BRIDGE long vtBridgeStrayReleases() { return Host::instance().strayReleases(); }

VT_BRIDGE void vtBridgeComplain(const wchar_t* text) {
    output().endLine();
    std::fprintf(stderr, "bricscad.exe: %s\n", vt::platform::toUtf8(text).c_str());
}

VT_BRIDGE void vtBridgeFinish() {
    output().endLine();
    std::fflush(stdout);
}
