// Running a program of the build the way a user runs it, with the given
// arguments and standard input, and collecting what it wrote; or starting
// several at once and waiting for each, or ending it.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vt::test {

struct ProcessResult {
    int status = -1;  // the exit status; -1 when the program could not run or did not exit
    std::string out;  // standard output, byte for byte
    std::string err;  // standard error, byte for byte
};

// Runs |program| with |args| (UTF-8), feeding it |input| on standard input,
// and waits for it to end. Each argument reaches the program as it is given.
ProcessResult runProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const std::string& input = "");

// A program started and not yet waited for. Destroying it ends the program
// if it still runs.
class StartedProcess {
  public:
    virtual ~StartedProcess() = default;
    // Waits for the program to end: its exit status, -1 when it did not
    // exit by itself (it was ended).
    virtual int wait() = 0;
    // Ends the program at once, wherever it is, and waits for it.
    virtual void end() = 0;
};

// Starts |program| with |args| (UTF-8), with no standard input and its
// output discarded. Null when it could not be started.
std::unique_ptr<StartedProcess> startProcess(const std::filesystem::path& program,
                                             const std::vector<std::string>& args);

// A name in the temporary folder that no other test process uses.
std::filesystem::path scratchPath(const std::string& name);

}  // namespace vt::test
