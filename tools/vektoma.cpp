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

// Reads one of the command's own files (FILE, --registry FILE) whole: "-"
// is standard input; anything else is read only when it is a regular file,
// so that a folder, a device or a FIFO is refused at once instead of read
// without end. A name from the command line is UTF-8; on Windows the file
// is opened by its wide name. False, with the reason, when it cannot be read.
bool readFile(const std::string& name, std::string* bytes, std::string* why) {
    bytes->clear();
    if (name == "-") {
        char chunk[1 << 14];
        std::size_t got = 0;
        while ((got = std::fread(chunk, 1, sizeof chunk, stdin)) > 0) bytes->append(chunk, got);
        *why = "cannot be read";
        return !std::ferror(stdin);
    }
    switch (vt::tools::fileKind(name)) {
        case vt::tools::FileKind::Regular:
            break;
        case vt::tools::FileKind::Missing:
            *why = "no such file";
            return false;
        case vt::tools::FileKind::Folder:
            *why = "a folder, not a file";
            return false;
        case vt::tools::FileKind::Other:
            *why = "not a regular file";
            return false;
    }
    const std::filesystem::path path(std::u8string(name.begin(), name.end()));
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *why = "cannot be read";
        return false;
    }
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    *why = "cannot be read";
    return !in.bad();
}

bool importRegistry(const std::string& path, std::string* error) {
    std::string bytes;
    std::string why;
    if (!readFile(path, &bytes, &why)) {
        *error = "cannot read registry file " + path + ": " + why;
        return false;
    }
    std::wstring refusal;
    if (!vt::sim::importRegFile(&bytes, Host::instance().registry(), &refusal)) {
        *error = path + ": " + toUtf8(refusal);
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

int writeError(const std::string& why) {
    return complain(kUsage, "write error on standard output: " + why);
}

int writeError(const vt::tools::Output& out) {
    std::string why;
    out.failed(&why);
    return writeError(why);
}

int reportLispError(vt::tools::Output& out, const std::wstring& error) {
    out.endLine();
    std::fprintf(stderr, "; error: %s\n", toUtf8(error).c_str());
    return kLispError;
}

int run(const vt::tools::Options& options) {
    std::string error;
    vt::platform::DriveMap drives;
    for (const auto& [letter, folder] : options.drives) {
        std::string path;
        if (!vt::tools::driveFolder(letter, folder, &path, &error)) return complain(kUsage, error);
        drives.map(letter, std::move(path));
    }

    if (!options.registryFile.empty() && !importRegistry(options.registryFile, &error))
        return complain(kUsage, error);

    Host& host = Host::instance();
    host.reset();
    host.setDrives(std::move(drives));
    vt::tools::Output out(stdout);
    // Each text is written and let go. Nothing is thrown back into the
    // host, which may be another module.
    auto shown = [](auto write) {
        return [write](std::wstring_view text) {
            try {
                write(text);
            } catch (...) {
            }
        };
    };
    host.setOutput(
        shown([&out](std::wstring_view text) { out.text(text); }),
        shown([&out](std::wstring_view text) { out.line(L"[alert] " + std::wstring(text)); }),
        shown([&out](std::wstring_view text) { out.line(L"[fail] " + std::wstring(text)); }));
    vt::tools::cancelOnInterrupt();

    const std::string module = options.modulePath.empty()
                                   ? vt::tools::executableFolder() + vt::tools::kPluginFileName
                                   : options.modulePath;
    if (!startPlugin(module, &error)) return complain(kUsage, error);

    for (const std::string& expression : options.expressions) {
        Host::EvalResult result = host.eval(fromUtf8(expression));
        if (result.ok && result.value)
            result.ok = vt::tools::printValue(out, result.value, &result.error);
        if (out.failed()) return writeError(out);
        if (!result.ok) return reportLispError(out, result.error);
    }
    for (const std::string& file : options.files) {
        std::string bytes;
        std::string why;
        if (!readFile(file, &bytes, &why)) {
            out.endLine();
            return complain(kUsage, "cannot read " + file + ": " + why);
        }
        if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
        const std::wstring text = fromUtf8(bytes);
        std::string().swap(bytes);  // the text alone is kept while it is evaluated
        Host::EvalResult result = host.eval(text);
        if (out.failed()) return writeError(out);
        if (!result.ok) return reportLispError(out, result.error);
    }
    if (options.expressions.empty() && options.files.empty()) {
        const bool clean = vt::tools::runForms(stdin, vt::tools::inputIsTerminal(), host, out);
        if (out.failed()) return writeError(out);
        if (!clean) return kLispError;
    }
    out.endLine();
    return out.failed() ? writeError(out) : 0;
}

}  // namespace

int main(int argc, char** argv) {
    vt::tools::keepStandardStreamsOpen();
    vt::tools::useBinaryStreams();
    const std::vector<std::string> args = vt::tools::commandArguments(argc, argv);
    vt::tools::Options options;
    std::string error;
    if (!vt::tools::parseOptions(args, &options, &error)) {
        complain(kUsage, error);
        std::fputs("Try 'vektoma --help'.\n", stderr);
        return kUsage;
    }
    int status = 0;
    if (options.help) {
        std::fputs(vt::tools::helpText(), stdout);
    } else if (options.version) {
        std::fputs("vektoma " VT_VERSION "\n", stdout);
    } else {
        try {
            status = run(options);
        } catch (const std::exception& e) {
            status = complain(kUsage, e.what());
        }
    }
    // What stayed in the stream's buffer, and a write that failed outside
    // the command-line output (the help, the version, a prompt).
    std::string why;
    if (status != kUsage && !vt::tools::flushed(stdout, &why)) return writeError(why);
    return status;
}
