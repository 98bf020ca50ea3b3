// Running a program of the build the way a user runs it, with the given
// arguments and standard input, and collecting what it wrote.
#pragma once

#include <filesystem>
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

// A name in the temporary folder that no other test process uses.
std::filesystem::path scratchPath(const std::string& name);

}  // namespace vt::test
