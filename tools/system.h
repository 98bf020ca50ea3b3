// What the host command needs of the operating system besides the plug-in:
// its arguments, its standard streams and drive letters.
#pragma once

#include <string>
#include <vector>

namespace vt::tools {

// The program's arguments after its name, in UTF-8 (on Windows taken from
// the wide command line, whatever the code page).
std::vector<std::string> commandArguments(int argc, char** argv);

// A standard stream that the process was started without (closed by its
// parent) is held open on a file that refuses its use, so that writing to
// it fails as it would, and no file the process opens takes its place and
// receives its output. Call first.
void keepStandardStreamsOpen();

// Standard input, output and error pass bytes unchanged: no line end is
// converted, so the output is the same bytes on every platform.
void useBinaryStreams();

// Whether standard input is a terminal (a console on Windows).
bool inputIsTerminal();

// What the command's own file |name| (UTF-8) is, before it is read.
enum class FileKind { Regular, Missing, Folder, Other };
FileKind fileKind(const std::string& name);

// Makes an interrupt (SIGINT, Ctrl-C; on Windows Ctrl-C and Ctrl-Break at
// the console) cancel the host's evaluation in progress (Host::cancel)
// instead of ending the process. A read or write that the interrupt comes
// upon goes on, except while interruptReads(true): then a read of standard
// input that it breaks off ends as at the end of the input, with the
// cancellation requested. On POSIX an interrupt that the process was
// started to ignore stays ignored.
void cancelOnInterrupt();
void interruptReads(bool on);

// The folder that --drive X=|folder| maps drive X to: the existing folder
// |folder| (named in UTF-8) as an absolute path. False, with a message,
// when there is no such folder, and where drives are the system's
// (Windows).
bool driveFolder(char letter, const std::string& folder, std::string* path, std::string* error);

}  // namespace vt::tools
