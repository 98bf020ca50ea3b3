/*
 * Supplies the host command's system services on POSIX: arguments, standard streams, file kinds,
 * interrupts and drive folders. cancelOnInterrupt installs the SIGINT handler, and interruptReads
 * then switches whether a blocked read resumes or breaks off; before that it does nothing.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "simhost/simhost.h"
#include "tools/system.h"

namespace vt::tools {

std::vector<std::string> commandArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

void keepStandardStreamsOpen() {
    // Output opened for reading and input for writing: each use fails
    // with EBADF, as on the closed stream.
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        // open returns the lowest free descriptor, so with only 1 closed it yields 1 itself and
        // nothing needs moving.
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int held = open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        if (held >= 0 && held != fd) {
            dup2(held, fd);
            close(held);
        }
    }
}

void useBinaryStreams() {}

bool inputIsTerminal() { return isatty(STDIN_FILENO) != 0; }

// stat follows symbolic links, so a link counts as what it points to and a dangling one as
// Missing.
FileKind fileKind(const std::string& name) {
    struct stat info;
    if (::stat(name.c_str(), &info) != 0)
        return errno == ENOENT ? FileKind::Missing : FileKind::Other;
    if (S_ISDIR(info.st_mode)) return FileKind::Folder;
    return S_ISREG(info.st_mode) ? FileKind::Regular : FileKind::Other;
}

namespace {

// Runs in a signal handler, so Host::cancel must keep to async-signal-safe operations.
extern "C" void onInterrupt(int) { sim::Host::cancel(); }

bool interrupting = false;  // the handler is installed

void handleInterrupts(bool restart) {
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // Without SA_RESTART a blocked read fails with EINTR, which fgetc reports as EOF.
    action.sa_flags = restart ? SA_RESTART : 0;
    sigaction(SIGINT, &action, nullptr);
}

}  // namespace

void cancelOnInterrupt() {
    struct sigaction before {};
    // With no new action given, sigaction only queries.
    if (sigaction(SIGINT, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) return;
    handleInterrupts(true);
    interrupting = true;
}

void interruptReads(bool on) {
    if (interrupting) handleInterrupts(!on);
}

bool driveFolder(char letter, const std::string& folder, std::string* path, std::string* error) {
    std::error_code failed;
    const std::filesystem::path absolute =
        std::filesystem::absolute(std::u8string(folder.begin(), folder.end()), failed);
    if (failed || !std::filesystem::is_directory(absolute, failed)) {
        *error = "--drive " + std::string(1, letter) + "=" + folder + ": no such folder";
        return false;
    }
    *path = absolute.string();
    return true;
}

}  // namespace vt::tools
