/*
 * Runs programs through CreateProcessW, with a command line quoted so that the child splits it
 * back into the same arguments. startProcess hands the process handle to a WindowsProcess, which
 * owns it, while runProcess connects the three standard streams to scratch files and reads the
 * output back after the child has ended.
 */
#include <fstream>
#include <iterator>

#include "platform/utf8.h"
#include "platform/winapi/win32.h"
#include "tests/support/process.h"

namespace vt::test {
namespace {

namespace fs = std::filesystem;

// One argument as the program's CommandLineToArgvW will split it again:
// quoted when it holds blanks or quotes, with the backslashes before a quote
// (or before the closing quote) doubled.
std::wstring quote(const std::wstring& arg) {
    // An empty argument needs quotes too, or it would vanish from the command line.
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count as escapes just before a quote, so a run is held back until the next
        // character is known. One backslash and a quote become three backslashes and a quote; one
        // backslash before a letter stays one.
        out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    // Doubled because the closing quote follows: a final backslash in "my dir\" would otherwise
    // escape it and draw the next argument in.
    out.append(2 * backslashes, L'\\');
    return out + L"\"";
}

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A file handle the child inherits.
HANDLE inheritable(const fs::path& path, DWORD access, DWORD disposition) {
    // TRUE marks the handle as inheritable; the child gets it because runProcess also asks
    // CreateProcessW to pass such handles on.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

class WindowsProcess final : public StartedProcess {
  public:
    explicit WindowsProcess(HANDLE process) : process_(process) {}
    ~WindowsProcess() override {
        // The handle must stay open until end() has waited on it.
        end();
        CloseHandle(process_);
    }

    int wait() override {
        if (!waited_) {
            DWORD code = 0;
            // TerminateProcess sets an exit code of its own, so ended_ keeps that code from
            // passing for the program's and status_ stays -1.
            if (WaitForSingleObject(process_, INFINITE) == WAIT_OBJECT_0 &&
                GetExitCodeProcess(process_, &code) && !ended_)
                status_ = static_cast<int>(code);
            waited_ = true;
        }
        return status_;
    }

    void end() override {
        if (!waited_) {
            // Fails when the program has already exited; ended_ is then false and wait() reports
            // the real exit code.
            ended_ = TerminateProcess(process_, 255) != 0;
        }
        // Termination is only requested above, so the wait is what makes sure the program is gone.
        wait();
    }

  private:
    HANDLE process_;
    bool waited_ = false;
    bool ended_ = false;
    int status_ = -1;
};

}  // namespace

std::unique_ptr<StartedProcess> startProcess(const fs::path& program,
                                             const std::vector<std::string>& args) {
    std::wstring commandLine = quote(program.wstring());
    for (const std::string& a : args) commandLine += L" " + quote(platform::fromUtf8(a));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    // CreateProcessW may write to the command line, hence the mutable data(). The program is also
    // named on its own, so it isn't searched for by the first word of that line.
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &child))
        return nullptr;
    // The thread handle isn't needed; closing it does not stop the thread.
    CloseHandle(child.hThread);
    return std::make_unique<WindowsProcess>(child.hProcess);
}

fs::path scratchPath(const std::string& name) {
    return fs::temp_directory_path() / ("vt_" + std::to_string(GetCurrentProcessId()) + "_" + name);
}

ProcessResult runProcess(const fs::path& program, const std::vector<std::string>& args,
                         const std::string& input) {
    // Fixed names within a process, so calls must not overlap.
    const fs::path inFile = scratchPath("stdin"), outFile = scratchPath("stdout"),
                   errFile = scratchPath("stderr");
    std::ofstream(inFile, std::ios::binary) << input;
    std::wstring commandLine = quote(program.wstring());
    for (const std::string& a : args) commandLine += L" " + quote(platform::fromUtf8(a));

    ProcessResult run;
    HANDLE in = inheritable(inFile, GENERIC_READ, OPEN_EXISTING);
    HANDLE out = inheritable(outFile, GENERIC_WRITE, CREATE_ALWAYS);
    HANDLE err = inheritable(errFile, GENERIC_WRITE, CREATE_ALWAYS);
    // If a file can't be opened, nothing is started and status stays -1.
    if (in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE) {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        // Without this flag the three handles set below are ignored.
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = in;
        startup.hStdOutput = out;
        startup.hStdError = err;
        PROCESS_INFORMATION child{};
        if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                           nullptr, &startup, &child)) {
            DWORD code = 0;
            // The output files are complete once the child has ended, so they are read after this
            // wait.
            if (WaitForSingleObject(child.hProcess, INFINITE) == WAIT_OBJECT_0 &&
                GetExitCodeProcess(child.hProcess, &code))
                run.status = static_cast<int>(code);
            CloseHandle(child.hThread);
            CloseHandle(child.hProcess);
        }
    }
    // Closed before the files are removed: these handles don't share deletion, so Windows would
    // refuse to remove a file that still has one open.
    for (HANDLE h : {in, out, err})
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    run.out = slurp(outFile);
    run.err = slurp(errFile);
    for (const fs::path& p : {inFile, outFile, errFile}) fs::remove(p);
    return run;
}

}  // namespace vt::test
