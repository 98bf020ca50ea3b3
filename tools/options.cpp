/*
 * Turns the argument list into an Options value and holds the text that --help prints.
 * parseOptions walks the list once, left to right: file names, the end marker and the flags are
 * settled first, and what remains must be an option that takes a value. Results gather in a local
 * Options that reaches the caller at the very end, so a usage error leaves *options as it was.
 * helpText describes the same options, so the two must change together.
 */
#include "tools/options.h"

namespace vt::tools {
namespace {

// Plain ASCII ranges, so the answer does not depend on the locale and a byte of a multi-byte UTF-8
// character is no letter.
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

bool parseOptions(const std::vector<std::string>& args, Options* options, std::string* error) {
    Options out;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" counts as a file, and so does an empty argument. After "--" everything does:
        // "-- -e" puts "-e" into files.
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            out.files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // The flags do not end the parse, so --help followed by an unknown option is still a usage
        // error. --help=x does not match here and is refused below as unknown.
        if (arg == "--help" || arg == "-h") {
            out.help = true;
            continue;
        }
        if (arg == "--version") {
            out.version = true;
            continue;
        }
        std::string name = arg;
        std::string value;
        bool hasValue = false;
        // Splits at the first '=' and only after two dashes: --drive=C=/data gives the name
        // --drive and the value C=/data, while -e=1 stays whole and is refused as unknown.
        if (std::size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            hasValue = true;
        }
        if (name != "-e" && name != "--registry" && name != "--drive" && name != "--module") {
            *error = "unknown option: " + arg;
            return false;
        }
        if (!hasValue) {
            if (i + 1 >= args.size()) {
                *error = "option " + name + " needs a value";
                return false;
            }
            // The next argument is taken as it stands, even with a leading dash: "-e --help"
            // stores the expression "--help". Advancing i keeps the loop from reading it again as
            // an option.
            value = args[++i];
        }
        // Covers both --registry= and --registry followed by an empty argument. An empty
        // expression is let through.
        if (value.empty() && name != "-e") {
            *error = "option " + name + " needs a value, not an empty one";
            return false;
        }
        if (name == "-e") {
            out.expressions.push_back(value);
        } else if (name == "--registry") {
            // A repeated --registry or --module replaces the earlier value, whereas -e and --drive
            // gather theirs.
            out.registryFile = value;
        } else if (name == "--module") {
            out.modulePath = value;
        } else {
            // C=/ is the shortest form that passes; C= has no folder. The letter keeps its case,
            // and a letter given twice is stored twice.
            if (value.size() < 3 || !isLetter(value[0]) || value[1] != '=') {
                *error = "--drive takes X=DIR, a drive letter and a folder: " + value;
                return false;
            }
            out.drives.emplace_back(value[0], value.substr(2));
        }
    }
    *options = std::move(out);
    return true;
}

// In the raw literal backslashes stand as typed. A closing parenthesis directly followed by a
// double quote would end it early.
const char* helpText() {
    return R"(Usage: vektoma [OPTION]... [FILE]...
Loads the Vektoma plug-in into a simulated CAD host, as the host does (API
version query, module object, load request), then evaluates Lisp.

Options:
  --registry FILE  import the installation record from a registry export
                   (.reg, UTF-16LE with byte-order mark, or ASCII/UTF-8);
                   without it the registry holds no installation record
                   (on Windows: the record is written into the system's
                   registry; without it the registry is read as it stands)
  --drive X=DIR    drive X: stands for the existing folder DIR (may be
                   repeated; the first is the current drive). With any
                   drive mapped, every name lies on a mapped drive or
                   names no file: \x and a relative name are on the
                   current drive, below its root; UNC names
                   (\\server\share), \\.\ and \\?\ names are refused;
                   "." and ".." never lead out of DIR (".." at its root
                   stays there); as on Windows, the last name loses its
                   final dots and spaces (x.lsp. is x.lsp), a folder's
                   name one final dot, and device names (CON, PRN, AUX,
                   NUL, COM1 to COM9, LPT1 to LPT9, with or without an
                   extension) and names with < > : " | ? * are refused.
                   A symbolic link inside DIR is followed wherever it
                   points. Drives are mapped by this option only (not
                   from the environment); not on Windows, where drive
                   letters are the system's
  --module PATH    the plug-in library (default: vtdrx.so beside vektoma,
                   vtdrx.dll on Windows)
  -e EXPR          evaluate the Lisp expression EXPR and print its value
                   (may be repeated; evaluated in order)
  -h, --help       show this text
  --version        show the version and exit, loading nothing

After the -e expressions each FILE is read (UTF-8) and its forms evaluated;
their values are not printed. A FILE, and the registry file, must be a
regular file (not a folder, a device or a FIFO); "-" is standard input.
With neither -e nor FILE the forms are read from standard input and each
value is printed; a prompt is shown when the input is a terminal. Forms
read alike from -e, a FILE and standard input.

Output (UTF-8, on standard output):
  command-line text (sds_printf, princ, prin1, print) exactly as written;
  an alert as one line "[alert] TEXT"; a failure report as "[fail] TEXT";
  the value of each expression on a line of its own in print form, nothing
  for a call that returned no value. A value, alert or failure line starts
  on a new line when command-line text left the line open.

Ctrl-C cancels the evaluation in progress ("Function cancelled"): at a
terminal the prompt comes back, otherwise the command ends as after a Lisp
error.

Exit status: 0 when everything was evaluated; 1 after a Lisp error (the
message goes to standard error, evaluation stops); 2 for a usage error (an
option's empty value included), when a FILE, the registry file or the
plug-in cannot be read or loaded, and when writing to standard output
fails (evaluation stops).
)";
}

}  // namespace vt::tools
