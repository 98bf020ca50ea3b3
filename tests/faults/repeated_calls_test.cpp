// Many summations in one process, as a host session calls mo_sumsort again
// and again: the memory of each call is given back, to the allocator and to
// the system, so that the process does not grow from call to call.
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstddef>
#include <fstream>
#include <string>
#include <vector>

#include "tests/faults/alloc_counter.h"
#include "tests/faults/summation_fixture.h"

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// AddressSanitizer holds freed blocks back from the system on purpose.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kFreedBlocksHeldBack = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kFreedBlocksHeldBack = true;
#else
constexpr bool kFreedBlocksHeldBack = false;
#endif
#else
constexpr bool kFreedBlocksHeldBack = false;
#endif

// The bytes of this process in memory, or 0 where the system does not tell.
std::size_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    std::size_t resident = 0;
    if (!(statm >> pages >> resident)) return 0;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

class RepeatedCallsTest : public vt::test::SummationFixture {};

TEST_F(RepeatedCallsTest, AHundredCallsGiveTheirMemoryBack) {
    if (residentBytes() == 0) GTEST_SKIP() << "no /proc/self/statm";
    // Two files of the benchmark's large case, 250,000 lines over 50,000
    // keys each (blocks of megabytes: the texts, the key table, the keys),
    // and a catalogue that lacks some of the keys.
    constexpr int kFiles = 2;
    constexpr int kLines = 250000;
    constexpr int kKeys = 50000;
    std::vector<std::wstring> stems;
    std::uint32_t random = 12345;
    auto next = [&random] { return random = random * 1664525u + 1013904223u; };
    for (int f = 0; f < kFiles; ++f) {
        std::string text;
        for (int line = 0; line < kLines; ++line) {
            const std::uint32_t r = next();
            text += std::to_string(r % kKeys + 1) + " " + std::to_string(r / kKeys % 10000) + "." +
                    std::to_string(r % 100) + "\r\n";
        }
        write("F" + std::to_string(f) + ".e01", text);
        stems.push_back(L"F" + std::to_wstring(f));
    }
    std::string catalogue;
    for (int k = 1; k <= kKeys; ++k) {
        if (k % 10 < 7) catalogue += "(\"" + std::to_string(k) + "\" \"ks\" \"Vyrobek\")\r\n";
    }
    write("vyrobky.f01", catalogue);

#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    const std::size_t residentBefore = residentBytes();
    // The simulated host keeps a transcript of every request, not the
    // plug-in's memory: the first call gives it its room.
    summarise(stems, 1);
    ASSERT_TRUE(host().commandLine().empty()) << "the case itself succeeds";
    host().transcript().clear();
    const std::size_t liveBefore = vt::test::memory::liveBytes();
    for (int call = 1; call < 100; ++call) {
        summarise(stems, 1);
        host().transcript().clear();
        ASSERT_EQ(vt::test::memory::liveBytes(), liveBefore) << "after call " << call;
    }
    // The C library may keep freed memory for the blocks to come, up to twice
    // the largest block it has given back (glibc): asked to, it returns what
    // it keeps, here as before the calls, so that what stays is what no one
    // freed.
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    const std::size_t residentAfter = residentBytes();
    EXPECT_GT(read("01.tmp").size(), 1000000u);
    if (kFreedBlocksHeldBack) return;
    EXPECT_LE(residentAfter, residentBefore + 5 * kMiB)
        << "resident before " << residentBefore << ", after " << residentAfter;
}

}  // namespace
