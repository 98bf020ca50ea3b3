#include "sumsort/summation.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>

#include "platform/fs.h"
#include "sumsort/catalogue.h"
#include "sumsort/key_sums.h"
#include "sumsort/number_format.h"
#include "sumsort/sizes.h"
#include "sumsort/text_file.h"

namespace vt {

namespace {

// The report's text while it is made: characters written in place, in a
// buffer that grows as a line needs.
class ReportText {
  public:
    explicit ReportText(std::size_t capacity) : data_(new char[capacity]), capacity_(capacity) {}
    // The place to write at, with room for |more| characters. May throw
    // std::bad_alloc or std::length_error.
    char* room(std::size_t more) {
        if (capacity_ - size_ < more) {
            const std::size_t capacity = std::max(roomProduct(capacity_, 2), sizeSum(size_, more));
            std::unique_ptr<char[]> larger(new char[capacity]);
            std::memcpy(larger.get(), data_.get(), size_);
            data_ = std::move(larger);
            capacity_ = capacity;
        }
        return data_.get() + size_;
    }
    // What was written up to |end| (from the last room()) now counts.
    void keep(const char* end) { size_ = static_cast<std::size_t>(end - data_.get()); }
    std::string_view text() const { return std::string_view(data_.get(), size_); }
    void clear() { size_ = 0; }

  private:
    std::unique_ptr<char[]> data_;
    std::size_t capacity_;
    std::size_t size_ = 0;
};

// Writes |key| in double quotes, a backslash before each quote or
// backslash; needs room for 2 * key.size() + 2 characters.
char* writeQuotedKey(char* out, std::string_view key) {
    *out++ = '"';
    // Runs of plain characters go in whole.
    std::size_t from = 0;
    for (std::size_t at = 0; at < key.size(); ++at) {
        if (key[at] != '"' && key[at] != '\\') continue;
        std::memcpy(out, key.data() + from, at - from);
        out += at - from;
        *out++ = '\\';
        from = at;
    }
    std::memcpy(out, key.data() + from, key.size() - from);
    out += key.size() - from;
    *out++ = '"';
    return out;
}

// Room for one value in quotes after a space.
constexpr std::size_t kValueRoom = kTwoDecimalsRoom + 3;

// The long way of writeValue, for a value beyond 1e15 or not finite: its
// text at |out|, with room made for it and the rest of the line.
char* writeLongValue(ReportText& report, char* out, double value, std::size_t rest) {
    report.keep(out);
    const std::string text = formatTwoDecimals(value);
    char* const end = report.room(text.size() + rest);
    std::memcpy(end, text.data(), text.size());
    return end + text.size();
}

// Writes ' "value"' at room(|rest|), where |rest| is the room the rest of
// the line needs, this value included; returns the end.
inline char* writeValue(ReportText& report, char* out, double value, std::size_t rest) {
    *out++ = ' ';
    *out++ = '"';
    const std::uint64_t hundredths = hundredthsOf(value);
    char* const end = hundredths != kNoHundredths
                          ? writeHundredths(out, std::signbit(value), hundredths)
                          : writeLongValue(report, out, value, rest);
    *end = '"';
    return end + 1;
}

// The same for a per-file sum as KeySums::columnsOf() gives it.
inline char* writeShown(ReportText& report, char* out, ShownSum shown, std::size_t rest) {
    if (!shown.inHundredths()) return writeValue(report, out, shown.value(), rest);
    *out++ = ' ';
    *out++ = '"';
    char* const end = writeHundredths(out, shown.negative(), shown.hundredths());
    *end = '"';
    return end + 1;
}

std::wstring unfinishedName(std::wstring_view reportName, const std::wstring& process,
                            std::uint32_t serial) {
    std::wstring name;
    name.reserve(reportName.size() + process.size() + 24);
    name += reportName;
    name += L'.';
    name += process;
    name += L'-';
    name += std::to_wstring(serial);
    name += kUnfinishedSuffix;
    return name;
}

// Whether |rest|, what follows the report's name in the name of a file
// beside it, is that of an unfinished report: ".<process>-<n>.unfinished".
bool namesUnfinished(std::wstring_view rest) {
    if (rest.size() <= kUnfinishedSuffix.size() + 1 || rest[0] != L'.' ||
        !rest.ends_with(kUnfinishedSuffix))
        return false;
    rest = rest.substr(1, rest.size() - 1 - kUnfinishedSuffix.size());
    const std::size_t dash = rest.find(L'-');
    auto digits = [](std::wstring_view text) {
        return !text.empty() && std::all_of(text.begin(), text.end(),
                                            [](wchar_t c) { return c >= L'0' && c <= L'9'; });
    };
    return dash != std::wstring_view::npos && digits(rest.substr(0, dash)) &&
           digits(rest.substr(dash + 1));
}

// The files of the report while it is made, each beside the report under a
// name of its own and held while this run has it: the empty file that
// takes the report's place first, then the report as it is written, which
// is removed unless it has been put in the report's place.
class UnfinishedReport {
  public:
    explicit UnfinishedReport(std::wstring_view reportName) noexcept : reportName_(reportName) {}
    ~UnfinishedReport() {
        if (!created_) return;
        // Removing can fail for want of memory once; it is tried again.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                platform::fileSystem().remove(name_);
                return;
            } catch (...) {
            }
        }
    }
    UnfinishedReport(const UnfinishedReport&) = delete;
    UnfinishedReport& operator=(const UnfinishedReport&) = delete;

    // Removes what runs that were stopped left of the report, then empties
    // it: kSummationDone, or kSummationFileFailed when it cannot be done, or
    // kSummationOutOfMemory when memory ran out for it. An empty file takes
    // the report's place, so that a program reading the report before goes
    // on reading it whole; where that cannot be done the report is emptied
    // in place.
    int emptyReport() noexcept {
        try {
            removeAbandoned();
            std::unique_ptr<platform::WritableFile> empty = takeFile();
            if (empty) {
                const bool replaced =
                    empty->close() && platform::fileSystem().replace(name_, reportName_);
                empty.reset();
                if (replaced) {
                    created_ = false;
                    return kSummationDone;
                }
                created_ = !platform::fileSystem().remove(name_);
            }
            std::unique_ptr<platform::WritableFile> emptied =
                platform::fileSystem().createForWriting(reportName_);
            return emptied && emptied->close() ? kSummationDone : kSummationFileFailed;
        } catch (const std::bad_alloc&) {
            return kSummationOutOfMemory;
        }
    }

    // A file created new beside the report, held until it is destroyed;
    // null when none could be.
    std::unique_ptr<platform::WritableFile> takeFile() {
        std::unique_ptr<platform::WritableFile> file;
        // A name left by a run that was stopped is passed over.
        for (int attempt = 0; attempt < 8 && !file; ++attempt) {
            name_ = nextName();
            file = platform::fileSystem().createNew(name_);
        }
        created_ = file != nullptr;
        return file;
    }

    // Puts the finished file in the report's place.
    bool putInPlace() {
        if (!platform::fileSystem().replace(name_, reportName_)) return false;
        created_ = false;
        return true;
    }

  private:
    // The unfinished files of the report that no run holds, as a run that
    // was stopped leaves them. Where memory runs out for it, this is left
    // to the next run.
    void removeAbandoned() noexcept {
        try {
            for (const std::wstring& name : platform::fileSystem().namesBeside(reportName_)) {
                if (namesUnfinished(std::wstring_view(name).substr(reportName_.size())))
                    platform::fileSystem().removeUnheld(name);
            }
        } catch (...) {
        }
    }

    std::wstring nextName() {
        static std::atomic<std::uint32_t> serial{0};
        if (process_.empty()) process_ = std::to_wstring(platform::processId());
        return unfinishedName(reportName_, process_, ++serial);
    }

    std::wstring_view reportName_;
    std::wstring process_;
    std::wstring name_;
    bool created_ = false;
};

// The summed keys, as the catalogue looks them up.
class SummedKeys final : public Catalogue::Keys {
  public:
    explicit SummedKeys(KeySums& sums) : sums_(sums) {}
    void prefetch(std::uint64_t hash) const override { sums_.prefetchFind(hash); }
    std::uint32_t prefetchKey(std::uint64_t hash) const override {
        return sums_.prefetchFound(hash);
    }
    std::uint32_t number(std::string_view key, std::uint64_t hash, std::uint32_t hint) override {
        return sums_.find(key, hash, hint);
    }
    void allNumbered() override { sums_.finishAdding(); }

  private:
    KeySums& sums_;
};

// Writes the report lines, keys in key order. False when a write failed.
bool writeReport(TextWriter& report, KeySums& sums, const std::vector<std::uint32_t>& order,
                 Catalogue& catalogue, std::size_t stemCount, bool perFile) {
    std::vector<ShownSum> columns(stemCount);
    // The lines go out in pieces of 64 KiB or so, CR LF ended as they are made:
    // no line of the report holds a line feed of its own.
    constexpr std::size_t kChunk = std::size_t{1} << 16;
    ReportText out(kChunk + 4096);
    // What the lines a few keys ahead need is fetched from memory in steps,
    // each step's addresses read from what the step before fetched.
    constexpr std::size_t kKeysAhead = 4;
    auto ahead = [&](std::size_t i, std::size_t steps) {
        return i + kKeysAhead * steps < order.size() ? order[i + kKeysAhead * steps]
                                                     : KeyTable::kNone;
    };
    const std::size_t values = (perFile ? stemCount : 0) + 1;
    // The room that a line's values and its end take.
    const std::size_t valuesRoom = sizeSum(sizeProduct(values, kValueRoom), 3);
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (const std::uint32_t k = ahead(i, 4); k != KeyTable::kNone) {
            sums.prefetch(k);
            catalogue.prefetch(k, 0);
        }
        if (const std::uint32_t k = ahead(i, 3); k != KeyTable::kNone) {
            sums.prefetchText(k);
            catalogue.prefetch(k, 1);
        }
        if (const std::uint32_t k = ahead(i, 2); k != KeyTable::kNone) catalogue.prefetch(k, 2);
        const std::uint32_t k = order[i];
        const std::string_view key = sums.key(k);
        const std::optional<std::string_view> text = catalogue.lookUp(k, key.size());
        const std::size_t textSize = text ? text->size() : 0;
        char* p = out.room(
            sizeSum(sizeSum(sizeProduct(key.size(), 2), textSize), sizeSum(valuesRoom, 3)));
        *p++ = '(';
        p = writeQuotedKey(p, key);
        if (textSize != 0) {
            std::memcpy(p, text->data(), textSize);
            p += textSize;
        }
        std::size_t rest = valuesRoom;
        if (perFile) {
            sums.columnsOf(i, k, columns.data());
            for (const ShownSum shown : columns) {
                p = writeShown(out, p, shown, rest);
                rest -= kValueRoom;
            }
        }
        p = writeValue(out, p, sums.total(k), rest);
        std::memcpy(p, ")\r\n", 3);
        out.keep(p + 3);
        if (out.text().size() >= kChunk) {
            if (!report.write(out.text())) return false;
            out.clear();
        }
    }
    return report.write(out.text());
}

// Everything after the report was emptied. May throw std::bad_alloc or
// std::length_error; the unfinished report is then gone.
int summarise(const std::vector<std::wstring>& stems, UnfinishedReport& unfinished, int typ,
              std::wstring_view prefix, std::wstring_view pr, SummationAlert alert) {
    const bool perFile = typ != 0;
    // Files are numbered in 32 bits.
    if (stems.size() >= 0xFFFFFFFFu) throw std::length_error("too many stems");
    KeySums sums(perFile, stems.size());
    // The quantity files and then the catalogue pass through one reader.
    LineReader reader;
    int result = kSummationDone;
    for (std::size_t index = 0; index < stems.size(); ++index) {
        try {
            // Each file that cannot be read to its end is told; after the
            // first, nothing more is summed.
            const std::wstring name = quantityFileName(prefix, stems[index], pr);
            const bool read = reader.open(name) && reader.forEachPiece([&](std::string_view lines) {
                if (result == kSummationDone) sums.addLines(lines, reader.reportedSize());
            });
            if (!read) {
                if (alert != nullptr) alert(name);
                result = kSummationFileFailed;
            } else if (result == kSummationDone) {
                sums.endFile(static_cast<std::uint32_t>(index));
            }
        } catch (const std::bad_alloc&) {
            result = kSummationOutOfMemory;
        } catch (const std::length_error&) {
            result = kSummationOutOfMemory;
        }
    }
    if (result != kSummationDone) return result;

    // What only the files needed goes before the catalogue comes in.
    sums.finishFiles();
    const std::vector<std::uint32_t> order = sums.keyOrder();
    if (perFile) sums.arrangeColumns(order);
    if (!reader.open(catalogueFileName(prefix, pr))) return kSummationFileFailed;
    SummedKeys keys(sums);
    Catalogue catalogue(sums.longestKey(), sums.keyCount(), keys, reader.reportedSize());
    if (!reader.forEachPiece([&](std::string_view lines) { catalogue.addLines(lines); }))
        return kSummationFileFailed;
    catalogue.finish();

    std::unique_ptr<platform::WritableFile> file = unfinished.takeFile();
    if (!file) return kSummationFileFailed;
    TextWriter report(std::move(file));
    const bool written = writeReport(report, sums, order, catalogue, stems.size(), perFile);
    if (!report.close() || !written || !unfinished.putInPlace()) return kSummationFileFailed;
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

int runSummation(const std::vector<std::wstring>& stems, std::wstring_view reportName, int typ,
                 std::wstring_view prefix, std::wstring_view pr, SummationAlert alert) {
    UnfinishedReport unfinished(reportName);
    if (const int emptied = unfinished.emptyReport(); emptied != kSummationDone) return emptied;
    try {
        return summarise(stems, unfinished, typ, prefix, pr, alert);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return kSummationOutOfMemory;
}

}  // namespace vt
