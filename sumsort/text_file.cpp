#include "sumsort/text_file.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "sumsort/sizes.h"
#include "sumsort/words.h"

namespace vt {

namespace {

constexpr char kEndOfText = '\x1A';

}  // namespace

void TextBuffer::reserve(std::size_t capacity) {
    if (capacity <= capacity_) return;
    // With no text to keep, the block before goes first, so that the larger
    // one may take its place instead of memory never touched before.
    if (text_.empty()) {
        bytes_.reset();
        capacity_ = 0;
    }
    std::unique_ptr<char[]> larger(new char[sizeSum(capacity, kWordPadding)]);
    if (!text_.empty()) std::memcpy(larger.get(), bytes_.get(), text_.size());
    bytes_ = std::move(larger);
    capacity_ = capacity;
}

bool TextBuffer::read(std::wstring_view name) {
    text_ = {};
    std::unique_ptr<platform::ReadableFile> file = platform::fileSystem().openForReading(name);
    if (!file) return false;
    // Room for the size the file states and a byte more, so that its end is
    // seen without growing; a size that is not the file's costs only time.
    constexpr std::uint64_t kMostAtOnce = std::uint64_t{1} << 28;
    try {
        reserve(static_cast<std::size_t>(std::min(file->size().value_or(0), kMostAtOnce)) + 1);
    } catch (const std::bad_alloc&) {
        // Only a hint: the file is read in growing steps instead.
    }
    std::size_t used = 0;
    for (;;) {
        if (used == capacity_) {
            text_ = std::string_view(bytes_.get(), used);
            reserve(capacity_ < (std::size_t{1} << 16) ? std::size_t{1} << 16
                                                       : sizeProduct(capacity_, 2));
        }
        const std::optional<std::size_t> got = file->read(bytes_.get() + used, capacity_ - used);
        if (!got) {
            text_ = {};
            return false;
        }
        if (*got == 0) break;
        used += *got;
    }
    std::memset(bytes_.get() + used, 0, kWordPadding);
    const void* end = std::memchr(bytes_.get(), kEndOfText, used);
    text_ = std::string_view(
        bytes_.get(), end != nullptr
                          ? static_cast<std::size_t>(static_cast<const char*>(end) - bytes_.get())
                          : used);
    return true;
}

bool LineReader::open(std::wstring_view name) {
    given_ = end_ = 0;
    textEnded_ = false;
    file_ = platform::fileSystem().openForReading(name);
    reportedSize_ = file_ ? file_->size().value_or(0) : 0;
    return file_ != nullptr;
}

void LineReader::grow() {
    constexpr std::size_t kPiece = std::size_t{1} << 18;
    const std::size_t capacity = capacity_ == 0 ? kPiece : sizeProduct(capacity_, 2);
    std::unique_ptr<char[]> larger(new char[sizeSum(capacity, kWordPadding)]);
    if (end_ != 0) std::memcpy(larger.get(), bytes_.get(), end_);
    bytes_ = std::move(larger);
    capacity_ = capacity;
}

std::optional<std::string_view> LineReader::next() {
    // What was handed out goes; the start of a line after it moves to the front.
    if (given_ != 0) {
        std::memmove(bytes_.get(), bytes_.get() + given_, end_ - given_);
        end_ -= given_;
        given_ = 0;
    }
    while (!textEnded_) {
        if (!file_) return std::nullopt;
        if (end_ == capacity_) grow();
        const std::optional<std::size_t> got = file_->read(bytes_.get() + end_, capacity_ - end_);
        if (!got) {
            file_.reset();
            return std::nullopt;
        }
        if (*got == 0) {
            textEnded_ = true;
            break;
        }
        if (const void* stop = std::memchr(bytes_.get() + end_, kEndOfText, *got)) {
            end_ = static_cast<std::size_t>(static_cast<const char*>(stop) - bytes_.get());
            textEnded_ = true;
            break;
        }
        end_ += *got;
        const std::size_t lastLineFeed = std::string_view(bytes_.get(), end_).rfind('\n');
        if (lastLineFeed != std::string_view::npos) {
            given_ = lastLineFeed + 1;
            return std::string_view(bytes_.get(), given_);
        }
    }
    file_.reset();
    if (end_ == 0) return std::string_view();
    std::memset(bytes_.get() + end_, 0, kWordPadding);
    given_ = end_;
    return std::string_view(bytes_.get(), end_);
}

TextWriter::TextWriter(std::unique_ptr<platform::WritableFile> file) : file_(std::move(file)) {
    ok_ = file_ != nullptr;
}

TextWriter::~TextWriter() = default;

bool TextWriter::write(std::string_view text) {
    if (ok_ && !text.empty()) ok_ = file_->write(text);
    return ok_;
}

bool TextWriter::close() {
    if (file_ && !file_->close()) ok_ = false;
    return ok_;
}

}  // namespace vt
