// Interrupting the host command (SIGINT, as Ctrl-C at a terminal sends it):
// the evaluation in progress is cancelled with "Function cancelled"; on a
// terminal the prompt comes back, otherwise the command exits 1.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

// A file that loads itself twice at every level, going on without end, and
// says so as it starts each level.
constexpr const char* kTwice =
    "(princ \"level\\n\")\n(load \"C:\\\\twice.lsp\" nil)\n(load \"C:\\\\twice.lsp\" nil)\n";

struct Session {
    pid_t pid = -1;
    int input = -1;   // the command's standard input
    int output = -1;  // its standard output and error
    std::string seen;

    // Reads until |text| has been seen after |from|; false after 20 s.
    bool await(const std::string& text, std::size_t from = 0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (seen.find(text, from) == std::string::npos) {
            if (std::chrono::steady_clock::now() > end) return false;
            pollfd p{output, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char buffer[65536];
            const ssize_t n = read(output, buffer, sizeof buffer);
            if (n <= 0) return seen.find(text, from) != std::string::npos;
            seen.append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    }
    void send(const std::string& text) const {
        ASSERT_EQ(write(input, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    Session(Session&& other) noexcept
        : pid(std::exchange(other.pid, -1)),
          input(std::exchange(other.input, -1)),
          output(std::exchange(other.output, -1)),
          seen(std::move(other.seen)) {}
    // A command left running by a failed check is ended with the test.
    ~Session() {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        close(input);
        close(output);
    }

    int status() {
        close(input);
        while (await("\x01never\x01")) {
        }
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        close(output);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

// Starts vektoma with |args|, its standard streams a terminal of its own or
// pipes (standard error then goes with standard output).
Session start(const std::vector<std::string>& args, bool terminal) {
    Session s;
    int childIn = -1, childOut = -1;
    if (terminal) {
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        EXPECT_GE(master, 0);
        grantpt(master);
        unlockpt(master);
        s.input = s.output = master;
        childIn = open(ptsname(master), O_RDWR | O_NOCTTY);
        childOut = childIn;
    } else {
        int in[2], out[2];
        EXPECT_EQ(pipe(in), 0);
        EXPECT_EQ(pipe(out), 0);
        s.input = in[1];
        s.output = out[0];
        childIn = in[0];
        childOut = out[1];
    }
    std::vector<char*> argv{const_cast<char*>(VT_VEKTOMA)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    s.pid = fork();
    if (s.pid == 0) {
        setsid();
        if (terminal) ioctl(childIn, TIOCSCTTY, 0);
        dup2(childIn, 0);
        dup2(childOut, 1);
        dup2(childOut, 2);
        signal(SIGINT, SIG_DFL);
        execv(VT_VEKTOMA, argv.data());
        _exit(127);
    }
    close(childIn);
    if (childOut != childIn) close(childOut);
    if (s.input == s.output) s.input = dup(s.output);
    return s;
}

TEST(VektomaInterruptTest, AnInterruptCancelsTheEvaluationInProgress) {
    vt::test::TempDir dir;
    std::ofstream(dir.path() / "twice.lsp", std::ios::binary) << kTwice;
    const std::vector<std::string> drive = {"--drive", "C=" + dir.path().string()};
    const std::string load = "(load \"C:\\\\twice.lsp\" nil)\n";
    const std::string cancelled = "; error: Function cancelled\n";

    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string input;  // sent at the start
    };
    const Case ended[] = {
        {"a file", {dir.path().string() + "/twice.lsp"}, ""},
        {"-e", {"-e", load}, ""},
        {"standard input", {}, load},
    };
    for (const Case& c : ended) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = drive;
        args.insert(args.end(), c.args.begin(), c.args.end());
        Session s = start(args, false);
        s.send(c.input);
        ASSERT_TRUE(s.await("level\nlevel\n")) << s.seen;
        kill(s.pid, SIGINT);
        EXPECT_EQ(s.status(), 1);
        EXPECT_NE(s.seen.find(cancelled), std::string::npos) << s.seen.substr(s.seen.size() - 200);
    }

    // At a terminal, Ctrl-C (the terminal sends SIGINT) cancels the
    // evaluation and the next form is read; at the prompt it drops the form
    // begun.
    Session s = start(drive, true);
    ASSERT_TRUE(s.await("_$ ")) << s.seen;
    s.send(load);
    ASSERT_TRUE(s.await("level\r\nlevel\r\n")) << s.seen;
    s.send("\x03");
    ASSERT_TRUE(s.await("; error: Function cancelled\r\n_$ ")) << s.seen;
    s.send("(+ 1\n");
    std::size_t mark = s.seen.size();
    ASSERT_TRUE(s.await("   ", mark));
    // The prompt is written just before the read; Ctrl-C is meant for the read.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    s.send("\x03");
    mark = s.seen.size();
    ASSERT_TRUE(s.await("_$ ", mark));
    s.send("(+ 2 3)\n");
    ASSERT_TRUE(s.await("\r\n5\r\n_$ ", mark)) << s.seen.substr(mark);
    s.send("\x04");
    EXPECT_EQ(s.status(), 1) << "after an error";
}

}  // namespace
