// A whole summation, as mo_sumsort runs it, on quantity files and a
// catalogue made from the input, in a temporary folder of this process.
//
// Input: one byte of settings, then the files, separated by the byte 0x1E:
// the quantity files of the stems F0, F1, ... and then the catalogue.
// Settings: bits 0-1 the number of stems less one, bit 2 TYP 1 (else 0),
// bit 3 no catalogue file, bit 4 no quantity file for the last stem.
//
// Checks: when a file is missing, the result is 1 with an alert for a
// missing quantity file, and the report is empty; otherwise the report has
// one line per distinct key of all quantity files, each opening with that
// key quoted, in key order, and ending with the per-file sums and the total
// that a plain model computes (each file's sum per key in file order from
// 0.0, taken through its two-decimal text, the total of those in stem
// order); no file but the inputs and the report is left.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "sumsort/number_format.h"
#include "sumsort/records.h"
#include "sumsort/summation.h"
#include "tests/support/record_lines.h"

namespace {

namespace fs = std::filesystem;

int alerts = 0;
void countAlert(std::wstring_view) { ++alerts; }

void require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

constexpr std::string_view kFolderPrefix = "vt-fuzz-sumsort-";

// The folder of this process. libFuzzer ends without running exit handlers,
// so each process removes the folders of processes that are gone.
const fs::path& folder() {
    static const fs::path path = [] {
        std::error_code ignored;
        const fs::path temp = fs::temp_directory_path();
        for (const fs::directory_entry& entry : fs::directory_iterator(temp, ignored)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(kFolderPrefix, 0) != 0) continue;
            const long pid = std::atol(name.c_str() + kFolderPrefix.size());
            if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
                fs::remove_all(entry.path(), ignored);
        }
        fs::path p = temp / (std::string(kFolderPrefix) + std::to_string(getpid()));
        fs::create_directories(p);
        return p;
    }();
    return path;
}

void writeFile(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Per key, the sums of each file as the report shows them, and the total.
struct Sums {
    std::map<std::size_t, double> perFile;
    double total = 0.0;
};

// Adds a quantity file's bytes to the model: up to the first 0x1A, lines
// end at a line feed (less one carriage return before it), empty lines are
// no records, a key ends at the first space.
void addFile(std::string_view bytes, std::size_t file, std::map<std::string, Sums>& model) {
    bytes = bytes.substr(0, bytes.find('\x1A'));
    std::map<std::string, double> sums;
    std::vector<std::string> order;
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t lf = bytes.find('\n', at);
        if (lf == std::string_view::npos) lf = bytes.size();
        std::string_view line = bytes.substr(at, lf - at);
        if (lf < bytes.size() && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        at = lf + 1;
        if (line.empty()) continue;
        const vt::test::RecordFields fields = vt::test::splitRecordLine(line);
        const std::string key(fields.key);
        if (sums.emplace(key, 0.0).second) order.push_back(key);
        sums[key] += fields.quantity;
    }
    for (const std::string& key : order) {
        const double shown = vt::parseSum(vt::formatTwoDecimals(sums[key]));
        Sums& s = model[key];
        s.perFile[file] = shown;
        s.total += shown;
    }
}

// Sort forms first, then key texts, as unsigned characters.
bool inKeyOrder(const std::string& a, const std::string& b) {
    const int c = vt::keySortForm(a).compare(vt::keySortForm(b));
    return c != 0 ? c < 0 : a.compare(b) < 0;
}

// The keys of the report's lines: each line opens with ( and the key in
// double quotes, \" and \\ escaped, and ends with CR LF.
std::vector<std::string> reportKeys(const std::string& report, std::vector<std::string>& lines) {
    std::vector<std::string> keys;
    std::size_t at = 0;
    while (at < report.size()) {
        require(report.compare(at, 2, "(\"") == 0, "a report line opens with the quoted key");
        std::string key;
        std::size_t i = at + 2;
        for (; i < report.size() && report[i] != '"'; ++i) {
            if (report[i] == '\\' && i + 1 < report.size()) ++i;
            key += report[i];
        }
        keys.push_back(key);
        const std::size_t lf = report.find('\n', i);
        require(lf != std::string::npos && report[lf - 1] == '\r', "CR LF line ends");
        lines.push_back(report.substr(at, lf - 1 - at));
        at = lf + 1;
    }
    return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t settings = data[0];
    const std::size_t stems = 1 + settings % 4;
    const int typ = (settings & 4) != 0 ? 1 : 0;
    const bool catalogue = (settings & 8) == 0;
    const bool lastMissing = (settings & 16) != 0;

    std::vector<std::string_view> parts;
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    while (parts.size() < stems) {
        const std::size_t cut = rest.find('\x1E');
        parts.push_back(rest.substr(0, cut));
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    }

    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder()))
        fs::remove(entry.path(), ignored);
    std::vector<std::wstring> stemNames;
    std::map<std::string, Sums> model;
    std::size_t written = 0;
    for (std::size_t k = 0; k < stems; ++k) {
        const std::string stem = "F" + std::to_string(k);
        stemNames.emplace_back(stem.begin(), stem.end());
        if (lastMissing && k + 1 == stems) break;
        writeFile(folder() / (stem + ".e01"), parts[k]);
        addFile(parts[k], k, model);
        ++written;
    }
    if (catalogue) writeFile(folder() / "vyrobky.f01", rest);

    const std::wstring dir = folder().wstring() + L"\\";
    alerts = 0;
    const int result = vt::runSummation(stemNames, dir + L"01.tmp", typ, dir, L"01", &countAlert);
    const std::string report = readFile(folder() / "01.tmp");
    std::size_t files = 0;
    for ([[maybe_unused]] const fs::directory_entry& entry : fs::directory_iterator(folder()))
        ++files;
    require(files == written + (catalogue ? 1 : 0) + 1, "nothing but the inputs and the report");
    if (lastMissing || !catalogue) {
        require(result == vt::kSummationFileFailed, "result 1");
        require(report.empty(), "no report after a failure");
        require(alerts == (lastMissing ? 1 : 0), "an alert per missing file");
        return 0;
    }
    require(result == vt::kSummationDone && alerts == 0, "no failure");
    std::vector<std::string> lines;
    const std::vector<std::string> reported = reportKeys(report, lines);
    require(reported.size() == model.size(), "one report line per distinct key");
    for (std::size_t i = 0; i < reported.size(); ++i) {
        const auto found = model.find(reported[i]);
        require(found != model.end(), "the keys");
        if (i + 1 < reported.size()) require(inKeyOrder(reported[i], reported[i + 1]), "key order");
        std::string sums;
        for (std::size_t k = 0; typ != 0 && k < stems; ++k) {
            const auto column = found->second.perFile.find(k);
            sums += " \"" +
                    vt::formatTwoDecimals(column == found->second.perFile.end() ? 0.0
                                                                                : column->second) +
                    "\"";
        }
        sums += " \"" + vt::formatTwoDecimals(found->second.total) + "\")";
        require(lines[i].size() >= sums.size() &&
                    lines[i].compare(lines[i].size() - sums.size(), sums.size(), sums) == 0,
                "the sums of the model");
    }
    return 0;
}
