#include "sumsort/summation.h"

#include <algorithm>
#include <new>
#include <optional>
#include <stdexcept>

#include "platform/fs.h"
#include "sumsort/catalogue.h"
#include "sumsort/number_format.h"
#include "sumsort/records.h"
#include "sumsort/text_file.h"

namespace vt {

namespace {

// Empties the report file: kSummationDone, or kSummationFileFailed when it
// cannot be done, or kSummationOutOfMemory when memory ran out for it.
int emptyReport(std::wstring_view reportName) noexcept {
    try {
        std::unique_ptr<platform::WritableFile> file =
            platform::fileSystem().createForWriting(reportName);
        return file && file->close() ? kSummationDone : kSummationFileFailed;
    } catch (const std::bad_alloc&) {
        return kSummationOutOfMemory;
    }
}

void appendQuotedKey(std::string& out, std::string_view key) {
    out += '"';
    for (char c : key) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += '"';
}

void alertName(std::wstring_view name) {
    const std::wstring text(name);
    sds_alert(text.c_str());
}

// Sums one quantity file and appends its intermediate lines to the report
// file. Returns the result of this stem.
int sumQuantityFile(std::wstring_view name, std::wstring_view reportName, std::size_t index) {
    const std::optional<std::string> text = readTextFile(name);
    if (!text) {
        alertName(name);
        return kSummationFileFailed;
    }
    RecordArray array;
    readRecordLines(*text, array, false);
    sortRecords(array);

    std::unique_ptr<platform::WritableFile> file =
        platform::fileSystem().openForAppending(reportName);
    if (!file) {
        alertName(reportName);
        return kSummationFileFailed;
    }
    TextWriter report(std::move(file));
    const std::string suffix = " " + std::to_string(index) + "\n";
    std::string line;
    bool written = true;
    for (const RecordKey& key : array.keys) {
        line.assign(key.key);
        line += ' ';
        appendTwoDecimals(line, key.sum);
        line += suffix;
        written = report.write(line);
        if (!written) break;
    }
    if (!report.close() || !written) {
        alertName(reportName);
        return kSummationFileFailed;
    }
    return kSummationDone;
}

// Writes the report lines of the sorted intermediate records. False when a
// write failed.
bool writeReport(TextWriter& report, const RecordArray& array, Catalogue& catalogue,
                 std::size_t stemCount, bool perFile) {
    std::vector<double> columns(stemCount);
    std::string line;
    constexpr std::size_t kAhead = 8;
    for (std::size_t k = 0; k < array.keys.size(); ++k) {
        const RecordKey& key = array.keys[k];
        if (k + kAhead < array.keys.size()) catalogue.prefetch(array.keys[k + kAhead].key);
        clearFileColumns(columns);
        for (std::uint32_t i = key.first; i < key.first + key.count; ++i) {
            const Record& record = array.records[array.byKey[i]];
            if (record.index >= 0 && static_cast<std::size_t>(record.index) < stemCount) {
                columns[static_cast<std::size_t>(record.index)] = record.quantity;
            }
        }
        line.assign("(");
        appendQuotedKey(line, key.key);
        if (std::optional<std::string_view> text = catalogue.lookUp(key.key)) line.append(*text);
        if (perFile) {
            for (double value : columns) {
                line += " \"";
                appendTwoDecimals(line, value);
                line += '"';
            }
        }
        line += " \"";
        appendTwoDecimals(line, key.sum);
        line += "\")\n";
        if (!report.write(line)) return false;
    }
    return true;
}

int reportPass(int result, std::wstring_view reportName, std::size_t stemCount, int typ,
               std::wstring_view prefix, std::wstring_view pr) {
    std::optional<std::string> intermediate;
    if (result == kSummationDone) {
        intermediate = readTextFile(reportName);
        if (!intermediate) result = kSummationFileFailed;
    }
    RecordArray array;
    if (intermediate) {
        readRecordLines(*intermediate, array, true, QuantityField::sum);
        sortRecords(array);
    }

    std::unique_ptr<platform::WritableFile> file =
        platform::fileSystem().createForWriting(reportName);
    if (!file) return result == kSummationDone ? kSummationFileFailed : result;
    if (result != kSummationDone) {
        file->close();
        return result;
    }

    std::optional<std::string> catalogueText = readTextFile(catalogueFileName(prefix, pr));
    if (!catalogueText) {
        file->close();
        return kSummationFileFailed;
    }
    std::size_t longestKey = 0;
    for (const RecordKey& key : array.keys) longestKey = std::max(longestKey, key.key.size());
    Catalogue catalogue(std::move(*catalogueText), longestKey);
    TextWriter report(std::move(file));
    const bool written = writeReport(report, array, catalogue, stemCount, typ != 0);
    if (!report.close() || !written) {
        emptyReport(reportName);
        return kSummationFileFailed;
    }
    return kSummationDone;
}

}  // namespace

std::wstring quantityFileName(std::wstring_view prefix, std::wstring_view stem,
                              std::wstring_view pr) {
    std::wstring name(prefix);
    name.append(stem).append(L".e").append(pr);
    return name;
}

std::wstring catalogueFileName(std::wstring_view prefix, std::wstring_view pr) {
    std::wstring name(prefix);
    name.append(L"vyrobky.f").append(pr);
    return name;
}

void clearFileColumns(std::vector<double>& columns) {
    for (double& value : columns) value = 0.0;
}

int runSummation(const std::vector<std::wstring>& stems, std::wstring_view reportName, int typ,
                 std::wstring_view prefix, std::wstring_view pr) {
    if (const int emptied = emptyReport(reportName); emptied != kSummationDone) return emptied;
    try {
        int result = kSummationDone;
        for (std::size_t index = 0; index < stems.size(); ++index) {
            try {
                const int stemResult =
                    sumQuantityFile(quantityFileName(prefix, stems[index], pr), reportName, index);
                if (stemResult != kSummationDone) result = stemResult;
            } catch (const std::bad_alloc&) {
                result = kSummationOutOfMemory;
            } catch (const std::length_error&) {
                result = kSummationOutOfMemory;
            }
        }
        return reportPass(result, reportName, stems.size(), typ, prefix, pr);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    // Memory ran out: neither intermediate lines nor part of a report stay.
    emptyReport(reportName);
    return kSummationOutOfMemory;
}

int runSummation(const sds_resbuf* firstStem, std::wstring_view reportName, int typ,
                 std::wstring_view prefix, std::wstring_view pr) {
    try {
        std::vector<std::wstring> stems;
        for (const sds_resbuf* item = firstStem; item != nullptr && item->restype == RTSTR;
             item = item->rbnext) {
            stems.emplace_back(item->resval.rstring != nullptr ? item->resval.rstring : L"");
        }
        return runSummation(stems, reportName, typ, prefix, pr);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return kSummationOutOfMemory;
}

}  // namespace vt
