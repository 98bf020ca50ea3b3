// vektoma: the simulated CAD host as a command. It loads the plug-in as the
// host does and evaluates Lisp (see --help).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/path.h"
#include "simhost/simhost.h"
#include "tools/options.h"
#include "tools/output.h"
#include "tools/plugin.h"
#include "tools/repl.h"
#include "tools/system.h"

namespace {

using vt::platform::fromUtf8;
using vt::platform::toUtf8;
using vt::sim::Host;

constexpr int kUsage = 2;
constexpr int kLispError = 1;

int complain(int status, const std::string& message) {
    std::fflush(stdout);
    std::fprintf(stderr, "vektoma: %s\n", message.c_str());
    return status;
}

// A name from the command line is UTF-8; on Windows the file is opened by
// its wide name.
bool readFile(const std::string& path, std::string* bytes) {
    std::ifstream in(std::filesystem::path(std::u8string(path.begin(), path.end())),
                     std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool importRegistry(const std::string& path, std::string* error) {
    std::string bytes;
    if (!readFile(path, &bytes)) {
        *error = "cannot read registry file " + path;
        return false;
    }
    std::wstring why;
    if (!vt::sim::importRegFile(bytes, Host::instance().registry(), &why)) {
        *error = path + ": " + toUtf8(why);
        return false;
    }
    return true;
}

// Loads the plug-in as the host does: API version, module object with the
// library's handle, then the load request.
bool startPlugin(const std::string& path, std::string* error) {
    vt::tools::Plugin plugin;
    if (!vt::tools::loadPlugin(path, &plugin, error)) return false;
    int version[4] = {0, 0, 0, 0};
    plugin.getApiVersion(version[0], version[1], version[2], version[3]);
    if (version[0] != 2 || version[1] != 6) {
        *error = path + " is built for runtime API " + std::to_string(version[0]) + "." +
                 std::to_string(version[1]) + ", not 2.6";
        return false;
    }
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(plugin.handle);
    if (plugin.createModuleObject(instance) == nullptr) {
        *error = path + ": the module object could not be created";
        return false;
    }
    Host::instance().attachModule(plugin.entryPoint);
    Host::instance().sendLoadRequest();
    return true;
}

int reportLispError(vt::tools::Output& out, const std::wstring& error) {
    out.endLine();
    std::fprintf(stderr, "; error: %s\n", toUtf8(error).c_str());
    return kLispError;
}

int run(const vt::tools::Options& options) {
    std::string error;
    vt::tools::forgetInheritedDrives();
    for (const auto& [letter, folder] : options.drives)
        if (!vt::tools::mapDrive(letter, folder, &error)) return complain(kUsage, error);

    if (!options.registryFile.empty() && !importRegistry(options.registryFile, &error))
        return complain(kUsage, error);

    Host& host = Host::instance();
    host.reset();
    vt::tools::Output out(stdout);
    host.setOutput([&out](std::wstring_view text) { out.text(text); },
                   [&out](std::wstring_view text) { out.line(L"[alert] " + std::wstring(text)); },
                   [&out](std::wstring_view text) { out.line(L"[fail] " + std::wstring(text)); });

    const std::string module = options.modulePath.empty()
                                   ? vt::tools::executableFolder() + vt::tools::kPluginFileName
                                   : options.modulePath;
    if (!startPlugin(module, &error)) return complain(kUsage, error);

    for (const std::string& expression : options.expressions) {
        Host::EvalResult result = host.eval(fromUtf8(expression));
        if (result.ok && result.value)
            result.ok = vt::tools::printValue(out, result.value, &result.error);
        if (!result.ok) return reportLispError(out, result.error);
    }
    for (const std::string& file : options.files) {
        std::string bytes;
        if (!readFile(file, &bytes)) return reportLispError(out, L"cannot read " + fromUtf8(file));
        if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
        Host::EvalResult result = host.eval(fromUtf8(bytes));
        if (!result.ok) return reportLispError(out, result.error);
    }
    if (options.expressions.empty() && options.files.empty()) {
        if (!vt::tools::runForms(stdin, vt::tools::inputIsTerminal(), host, out)) return kLispError;
    }
    out.endLine();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    vt::tools::useBinaryStreams();
    const std::vector<std::string> args = vt::tools::commandArguments(argc, argv);
    vt::tools::Options options;
    std::string error;
    if (!vt::tools::parseOptions(args, &options, &error)) {
        complain(kUsage, error);
        std::fputs("Try 'vektoma --help'.\n", stderr);
        return kUsage;
    }
    if (options.help) {
        std::fputs(vt::tools::helpText(), stdout);
        return 0;
    }
    if (options.version) {
        std::fputs("vektoma " VT_VERSION "\n", stdout);
        return 0;
    }
    try {
        return run(options);
    } catch (const std::exception& e) {
        return complain(kUsage, e.what());
    }
}
