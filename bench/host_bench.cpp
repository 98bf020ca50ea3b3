// The host command's costs against the size of its input: a form of many
// lines on standard input, registry exports with deep keys and many
// values, and values nested deeply printed and released. Each is measured
// at doubling sizes; time and heap per unit stay flat when the cost is
// linear.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/heap_meter.h"
#include "simhost/registry.h"
#include "simhost/simhost.h"
#include "tools/output.h"
#include "tools/repl.h"

namespace {

using Clock = std::chrono::steady_clock;
using vt::sim::Host;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void standardInput(std::FILE* sink) {
    std::printf("standard input: one form of N lines\n%10s %10s %10s\n", "lines", "ms", "ns/line");
    for (const int lines : {60000, 120000, 240000, 480000}) {
        // Everything up to the closing brackets is a single form, so the reader has to gather all
        // N lines before it can evaluate.
        std::string text = "(length (list\n";
        for (int i = 0; i < lines; ++i) text += std::to_string(i % 10) + "\n";
        text += "))\n";
        std::FILE* in = std::tmpfile();
        std::fwrite(text.data(), 1, text.size(), in);
        // Without this, reading would start at the end of what was just written.
        std::rewind(in);
        // Done before the clock starts, like building the text, so neither is timed.
        Host::instance().reset();
        vt::tools::Output out(sink);
        const Clock::time_point start = Clock::now();
        vt::tools::runForms(in, false, Host::instance(), out);
        // Divided by the lines below: 12 ms for 60,000 lines is 200 ns a line, and linear cost
        // keeps that figure level down the table.
        const double s = secondsSince(start);
        std::fclose(in);
        std::printf("%10d %10.1f %10.0f\n", lines, s * 1e3, s * 1e9 / lines);
    }
}

void registryImport() {
    std::printf(
        "\nregistry import: a key of D levels of 255-character names, V values\n"
        "%6s %6s %10s %10s %10s %12s\n",
        "D", "V", "KB", "ms", "ns/byte", "peak/size");
    // The first three rows double depth and values together, so the text about doubles. Work that
    // went over the whole key path again for each value would grow fourfold instead and show in
    // ns/byte. The last row doubles the values alone.
    for (const auto& [depth, values] :
         std::vector<std::pair<int, int>>{{128, 1000}, {256, 2000}, {512, 4000}, {512, 8000}}) {
        std::string text = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE";
        for (int i = 0; i < depth; ++i) text += "\\" + std::string(255, 'k');
        text += "]\r\n";
        for (int i = 0; i < values; ++i) text += "\"v" + std::to_string(i) + "\"=\"1\"\r\n";
        vt::sim::Registry& registry = Host::instance().registry();
        // Emptied before the baseline is taken, so that earlier contents do not count in it.
        registry.clear();
        // The text is already built at this point, so the peak measures what the import adds on
        // top of its input. Nothing is allocated between the reset and the next line, which makes
        // |before| the starting peak.
        vt::bench::resetHeapPeak();
        const std::size_t before = vt::bench::heapInUse();
        const Clock::time_point start = Clock::now();
        std::wstring error;
        const bool ok = vt::sim::importRegFile(text, registry, &error);
        const double s = secondsSince(start);
        const double peak = static_cast<double>(vt::bench::heapPeak() - before);
        // A refused import still prints its row, marked at the end.
        std::printf("%6d %6d %10.0f %10.2f %10.1f %12.1f%s\n", depth, values,
                    static_cast<double>(text.size()) / 1e3, s * 1e3,
                    s * 1e9 / static_cast<double>(text.size()),
                    peak / static_cast<double>(text.size()), ok ? "" : " (refused)");
        registry.clear();
    }
}

void nestedValues() {
    std::printf("\nnested values: printed, then released\n%10s %10s %10s %10s\n", "levels",
                "print ms", "free ms", "ns/level");
    for (const std::size_t levels : {250000u, 500000u, 1000000u, 2000000u}) {
        vt::sim::ValuePtr v = vt::sim::integer(1);
        // Each turn wraps the previous value as the first element of a new list, so the nesting is
        // |levels| deep. Printing or releasing it by recursion would take a stack frame per level.
        for (std::size_t i = 0; i < levels; ++i) v = vt::sim::list({v, vt::sim::integer(1)});
        Clock::time_point start = Clock::now();
        // The printed string is a temporary that dies at the end of this statement, so its release
        // counts as printing time.
        const std::size_t length = vt::sim::print(v).size();
        const double printed = secondsSince(start);
        start = Clock::now();
        v.reset();
        const double freed = secondsSince(start);
        // Every level adds two brackets, a space and a 1 around the innermost 1, hence 4 * levels
        // + 1: two levels print as ((1 1) 1), 9 characters.
        std::printf("%10zu %10.1f %10.1f %10.0f%s\n", levels, printed * 1e3, freed * 1e3,
                    (printed + freed) * 1e9 / static_cast<double>(levels),
                    length == 4 * levels + 1 ? "" : " (wrong length)");
    }
}

}  // namespace

int main() {
    // Takes the output of the evaluated forms, so that no terminal or disk is timed; without it
    // the program ends before measuring.
    std::FILE* sink = std::fopen("/dev/null", "wb");
    if (sink == nullptr) return 1;
    standardInput(sink);
    registryImport();
    nestedValues();
    std::fclose(sink);
    return 0;
}
