// Blocks for memory used at random: usable to their last byte whatever their
// size, laid on whole huge pages where the system has them, errno kept.
#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

namespace {

using vt::platform::allocateForRandomAccess;
using vt::platform::freeForRandomAccess;
using vt::platform::kLargeBlock;

// Whether this system backs memory with 2 MiB huge pages (asked for or not):
// only Linux here, whatever files a Windows build run elsewhere can read.
bool hugePages() {
#if !defined(__linux__)
    return false;
#endif
    const std::string base = "/sys/kernel/mm/transparent_hugepage/";
    auto firstLine = [&](const std::string& leaf) {
        std::ifstream file(base + leaf);
        std::string line;
        std::getline(file, line);
        return line;
    };
    std::string mode = firstLine("hugepages-2048kB/enabled");
    if (mode.empty() || mode.find("[inherit]") != std::string::npos) mode = firstLine("enabled");
    return firstLine("hpage_pmd_size") == "2097152" &&
           (mode.find("[always]") != std::string::npos ||
            mode.find("[madvise]") != std::string::npos);
}

TEST(MemoryForRandomAccess, BlocksOfEverySizeHoldTheirBytes) {
    const std::size_t sizes[] = {0,           1,        4096,          kLargeBlock - 1,
                                 kLargeBlock, 3u << 20, (5u << 20) + 3};
    for (const std::size_t size : sizes) {
        SCOPED_TRACE(size);
        errno = EINTR;
        auto* block = static_cast<unsigned char*>(allocateForRandomAccess(size));
        EXPECT_EQ(errno, EINTR);
        ASSERT_NE(block, nullptr);
        std::memset(block, 0xA5, size);
        if (size != 0) {
            EXPECT_EQ(block[size - 1], 0xA5);
        }
        if (size >= kLargeBlock && hugePages()) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % (2u << 20), 0u);
        }
        errno = EINTR;
        freeForRandomAccess(block, size);
        EXPECT_EQ(errno, EINTR);
    }
    freeForRandomAccess(nullptr, kLargeBlock);
}

}  // namespace
