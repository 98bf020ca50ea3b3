#include "sumsort/text_file.h"

#include <cstring>
#include <utility>

namespace vt {

namespace {

constexpr std::size_t kWriteBuffer = std::size_t{1} << 16;
constexpr char kEndOfText = '\x1A';

}  // namespace

std::uint64_t fileLength(std::wstring_view name) {
    std::unique_ptr<platform::ReadableFile> file = platform::fileSystem().openForReading(name);
    if (!file) return 0;
    return file->size().value_or(0);
}

std::optional<std::string> readTextFile(std::wstring_view name) {
    std::unique_ptr<platform::ReadableFile> file = platform::fileSystem().openForReading(name);
    if (!file) return std::nullopt;
    std::string text;
    if (!platform::readAll(*file, text, file->size().value_or(0))) return std::nullopt;
    const std::size_t end = text.find(kEndOfText);
    if (end != std::string::npos) text.resize(end);
    return text;
}

std::string narrowText(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        const auto code = static_cast<std::uint32_t>(c);
        out += code <= 0xFF ? static_cast<char>(static_cast<unsigned char>(code)) : '?';
    }
    return out;
}

TextWriter::TextWriter(std::unique_ptr<platform::WritableFile> file) : file_(std::move(file)) {
    ok_ = file_ != nullptr;
}

TextWriter::~TextWriter() = default;

bool TextWriter::write(std::string_view text) {
    if (!ok_) return false;
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        const std::string_view part = text.substr(0, lf);
        buffer_.append(part);
        if (lf != std::string_view::npos) {
            buffer_.append("\r\n");
            text.remove_prefix(lf + 1);
        } else {
            text = {};
        }
        if (buffer_.size() >= kWriteBuffer && !flush()) return false;
    }
    return true;
}

bool TextWriter::flush() {
    if (ok_ && !buffer_.empty()) ok_ = file_->write(buffer_);
    buffer_.clear();
    return ok_;
}

bool TextWriter::close() {
    flush();
    if (file_ && !file_->close()) ok_ = false;
    return ok_;
}

}  // namespace vt
