// The command line of `vektoma`.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vt::tools {

struct Options {
    bool help = false;
    bool version = false;                              // --version
    std::string registryFile;                          // --registry FILE
    std::vector<std::pair<char, std::string>> drives;  // --drive X=DIR
    std::string modulePath;                            // --module PATH
    std::vector<std::string> expressions;              // -e EXPR, in order
    std::vector<std::string> files;                    // FILE arguments, in order
};

// Parses the arguments after the program name. False, with a message, for
// a usage error. Options take their value as the next argument or after
// '=' (--drive=C=/data); "--" ends the options.
bool parseOptions(const std::vector<std::string>& args, Options* options, std::string* error);

// What --help prints.
const char* helpText();

}  // namespace vt::tools
