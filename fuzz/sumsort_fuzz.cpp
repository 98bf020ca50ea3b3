// A whole mo_sumsort call, through the simulated host, on quantity files and
// a catalogue made from the input, in a temporary folder of this process.
//
// Input: one byte of settings, then the files, separated by the byte 0x1E:
// the quantity files of the stems F0, F1, ... and then the catalogue.
// Settings: bits 0-1 the number of stems less one, bit 2 TYP 1 (else 0),
// bit 3 no catalogue file, bit 4 no quantity file for the last stem.
//
// Checks: the call hands the caller no value; when a file is missing, the
// command line shows the file message and the report is empty; otherwise no
// message, and the report has one line per distinct key of all quantity
// files, each opening with that key quoted, in key order.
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
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "simhost/simhost.h"
#include "sumsort/records.h"
#include "sumsort/sumsort.h"

namespace {

namespace fs = std::filesystem;
using vt::sim::Host;
using vt::sim::ValuePtr;

const std::wstring kFileMessage = L"\nChyba pri otvirani souboru !";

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

// The key texts of a quantity file's bytes: up to the first 0x1A, lines end
// at a line feed (less one carriage return before it), empty lines are no
// records, a key ends at the first space.
void addKeys(std::string_view bytes, std::set<std::string>& keys) {
    bytes = bytes.substr(0, bytes.find('\x1A'));
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t lf = bytes.find('\n', at);
        if (lf == std::string_view::npos) lf = bytes.size();
        std::string_view line = bytes.substr(at, lf - at);
        if (lf < bytes.size() && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        at = lf + 1;
        if (!line.empty()) keys.emplace(line.substr(0, line.find(' ')));
    }
}

// Sort forms first, then key texts, as unsigned characters.
bool inKeyOrder(const std::string& a, const std::string& b) {
    const int c = vt::keySortForm(a).compare(vt::keySortForm(b));
    return c != 0 ? c < 0 : a.compare(b) < 0;
}

int onRequest(int request) {
    if (request == RQSUBR) vt::mo_sumsort(nullptr);
    return 0;
}

// The keys of the report's lines: each line opens with ( and the key in
// double quotes, \" and \\ escaped, and ends with CR LF.
std::vector<std::string> reportKeys(const std::string& report) {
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
    std::vector<ValuePtr> stemNames;
    std::set<std::string> keys;
    for (std::size_t k = 0; k < stems; ++k) {
        const std::string stem = "F" + std::to_string(k);
        stemNames.push_back(vt::sim::string(std::wstring(stem.begin(), stem.end())));
        if (lastMissing && k + 1 == stems) break;
        writeFile(folder() / (stem + ".e01"), parts[k]);
        addKeys(parts[k], keys);
    }
    if (catalogue) writeFile(folder() / "vyrobky.f01", rest);

    Host& host = Host::instance();
    host.reset();
    host.attachModule(&onRequest);
    require(sds_defun(L"mo_sumsort", 0) != 0, "defun");
    const std::string dir = folder().string();
    const Host::EvalResult run = host.call(
        L"mo_sumsort", {vt::sim::string(L"01"), vt::sim::list(stemNames), vt::sim::integer(typ),
                        vt::sim::string(std::wstring(dir.begin(), dir.end()))});
    require(run.ok && run.noValue, "no value for the caller");
    require(host.liveBuffers() == 0, "every buffer released");

    const std::string report = readFile(folder() / "01.tmp");
    if (lastMissing || !catalogue) {
        require(host.commandLine() == kFileMessage, "the file message");
        require(report.empty(), "no report after a failure");
        require(host.alerts().size() == (lastMissing ? 1u : 0u), "an alert per missing file");
        return 0;
    }
    require(host.commandLine().empty() && host.alerts().empty(), "no message after success");
    const std::vector<std::string> reported = reportKeys(report);
    require(reported.size() == keys.size(), "one report line per distinct key");
    require(std::set<std::string>(reported.begin(), reported.end()) == keys, "the keys");
    for (std::size_t i = 0; i + 1 < reported.size(); ++i)
        require(inKeyOrder(reported[i], reported[i + 1]), "key order");
    return 0;
}
