/*
 * Runs programs in two ways. startProcess forks and executes directly, giving a PosixProcess that
 * holds the child's pid until it has been waited for. runProcess goes through the shell instead,
 * reading standard output from a pipe while standard input and error pass through scratch files.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "tests/support/process.h"

namespace vt::test {
namespace {

namespace fs = std::filesystem;

// Inside single quotes the shell takes every character literally except the quote itself, which
// has to close the string, stand escaped, and reopen it: it's becomes 'it'\''s'.
std::string quote(const std::string& arg) {
    std::string out = "'";
    for (char c : arg) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class PosixProcess final : public StartedProcess {
  public:
    explicit PosixProcess(pid_t pid) : pid_(pid) {}
    ~PosixProcess() override { end(); }

    int wait() override {
        if (pid_ > 0) {
            int raw = 0;
            while (::waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
            }
            status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
            // Once reaped, the pid may be given to another process, so it is forgotten here: later
            // calls answer the saved status, and end() can't signal a stranger.
            pid_ = -1;
        }
        return status_;
    }

    void end() override {
        // A child that has already exited stays waitable, so the signal does no harm and wait()
        // still gets its real status.
        if (pid_ > 0) ::kill(pid_, SIGKILL);
        wait();
    }

  private:
    pid_t pid_;
    int status_ = -1;
};

}  // namespace

std::unique_ptr<StartedProcess> startProcess(const fs::path& program,
                                             const std::vector<std::string>& args) {
    std::vector<std::string> argv = {program.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    // Taken once argv is complete, since growing the vector could move the strings; execv also
    // needs the null at the end.
    for (std::string& a : argv) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return nullptr;
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, 0);
            ::dup2(null, 1);
        }
        ::execv(pointers[0], pointers.data());
        // _exit skips the parent's exit handlers and buffered output, which the forked copy would
        // otherwise run and write a second time.
        _exit(127);
    }
    return std::make_unique<PosixProcess>(pid);
}

fs::path scratchPath(const std::string& name) {
    return fs::temp_directory_path() / ("vt_" + std::to_string(getpid()) + "_" + name);
}

ProcessResult runProcess(const fs::path& program, const std::vector<std::string>& args,
                         const std::string& input) {
    // These names are the same for each call in a process, so two calls must not overlap.
    const fs::path errFile = scratchPath("stderr"), inFile = scratchPath("stdin");
    // The temporary stream is closed at the end of this statement, so the input is complete before
    // the shell opens it.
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
