#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "tests/support/process.h"

namespace vt::test {
namespace {

namespace fs = std::filesystem;

std::string quote(const std::string& arg) {
    std::string out = "'";
    for (char c : arg) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

fs::path scratchPath(const std::string& name) {
    return fs::temp_directory_path() / ("vt_" + std::to_string(getpid()) + "_" + name);
}

ProcessResult runProcess(const fs::path& program, const std::vector<std::string>& args,
                         const std::string& input) {
    const fs::path errFile = scratchPath("stderr"), inFile = scratchPath("stdin");
    std::ofstream(inFile, std::ios::binary) << input;
    std::string command = quote(program.string());
    for (const std::string& a : args) command += " " + quote(a);
    command += " <" + quote(inFile.string()) + " 2>" + quote(errFile.string());
    ProcessResult run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe != nullptr) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
        const int raw = pclose(pipe);
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        run.err = slurp(errFile);
    }
    fs::remove(errFile);
    fs::remove(inFile);
    return run;
}

}  // namespace vt::test
