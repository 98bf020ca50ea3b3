// vt_report_runner FOLDER RUNS [alternate]: sums F0.e01 .. F3.e01 of FOLDER
// with its catalogue into its report 01.tmp, RUNS times (0: until it is
// ended), with one column per file, or, with "alternate", without and with
// them in turn. For the tests of runs at the same time and of runs ended on
// the way. The exit status is the number of runs that failed, at most 99;
// 100 for wrong arguments.
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/utf8.h"
#include "sumsort/summation.h"

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) return 100;
    const std::wstring folder = vt::platform::fromUtf8(argv[1]) + L"\\";
    const long runs = std::strtol(argv[2], nullptr, 10);
    const bool alternate = argc == 4 && std::string_view(argv[3]) == "alternate";
    const std::vector<std::wstring> stems = {L"F0", L"F1", L"F2", L"F3"};
    int failed = 0;
    for (long run = 0; runs <= 0 || run < runs; ++run) {
        const int typ = alternate ? static_cast<int>(run % 2) : 1;
        if (vt::runSummation(stems, folder + L"01.tmp", typ, folder, L"01", nullptr) !=
                vt::kSummationDone &&
            failed < 99)
            ++failed;
    }
    return failed;
}
