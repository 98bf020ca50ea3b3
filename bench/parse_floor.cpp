// The floor under the summation's time: what reading and parsing the
// quantity files costs and nothing more. Each file is read with one read,
// its lines found with memchr, each key cut at the first space and its
// quantity parsed by the summation's own fast path (record_scan.h) and
// added to one total. No keys are grouped, nothing is written.
//
//   vt_parse_floor [--runs N] FILE...
// prints "<best seconds> <total>".
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sumsort/record_scan.h"

namespace {

// Adds the quantities of one file to |total|; false when it cannot be read.
bool sumFile(const char* path, std::unique_ptr<char[]>& buffer, std::size_t& capacity,
             double& total, std::size_t& lines) {
    const int fd = ::open(path, O_RDONLY);
    if (fd < 0) return false;
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return false;
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    if (size > capacity) {
        buffer.reset(new char[size]);
        capacity = size;
    }
    const ssize_t got = ::read(fd, buffer.get(), size);
    ::close(fd);
    if (got != static_cast<ssize_t>(size)) return false;
    const void* stop = std::memchr(buffer.get(), '\x1A', size);
    const std::size_t length =
        stop != nullptr ? static_cast<std::size_t>(static_cast<const char*>(stop) - buffer.get())
                        : size;
    vt::forEachRecord(std::string_view(buffer.get(), length),
                      [&](std::string_view key, double quantity) {
                          total += quantity;
                          lines += key.size() != 0;
                      });
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 3;
    std::vector<const char*> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::atoi(argv[++i]);
        } else {
            files.push_back(argv[i]);
        }
    }
    if (files.empty() || runs < 1) {
        std::fprintf(stderr, "usage: %s [--runs N] FILE...\n", argv[0]);
        return 2;
    }
    double best = 1e300;
    double total = 0;
    std::size_t lines = 0;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<char[]> buffer;
        std::size_t capacity = 0;
        total = 0;
        lines = 0;
        for (const char* file : files) {
            if (!sumFile(file, buffer, capacity, total, lines)) {
                std::fprintf(stderr, "cannot read %s\n", file);
                return 1;
            }
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (seconds < best) best = seconds;
    }
    std::printf("%.6f %.2f %zu\n", best, total, lines);
    return 0;
}
