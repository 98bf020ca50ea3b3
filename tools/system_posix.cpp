#include <unistd.h>

#include <cstdlib>

#include "platform/path.h"
#include "tools/system.h"

namespace vt::tools {

std::vector<std::string> commandArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

void useBinaryStreams() {}

bool inputIsTerminal() { return isatty(STDIN_FILENO) != 0; }

bool mapDrive(char letter, const std::string& folder, std::string* error) {
    if (setenv(platform::driveVariable(letter).c_str(), folder.c_str(), 1) == 0) return true;
    *error = "cannot map drive " + std::string(1, letter) + ": to " + folder;
    return false;
}

}  // namespace vt::tools
