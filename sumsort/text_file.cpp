/*
 * Hands out 8-bit text in pieces of whole lines through one reused buffer, and writes text with a
 * failure that sticks. next() first drops the piece it gave before, then reads until a line feed,
 * a 0x1A or the file's end settles where the new piece stops; grow() makes room when an unfinished
 * line fills the buffer. A piece points into that buffer, so it holds only until the following
 * next().
 */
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

bool LineReader::open(std::wstring_view name) {
    given_ = end_ = 0;
    textEnded_ = false;
    file_ = platform::fileSystem().openForReading(name);
    reportedSize_ = file_ ? file_->size().value_or(0) : 0;
    return file_ != nullptr;
}

// The new block is filled before the old one goes, so an allocation that throws leaves the reader
// as it was. capacity_ leaves out the padding, which next() needs behind a full buffer.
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
            file_.reset();
            break;
        }
        // The 0x1A itself is cut off. file_ stays open, so that a later call can read the rest and
        // still notice a failure.
        if (const void* stop = std::memchr(bytes_.get() + end_, kEndOfText, *got)) {
            end_ = static_cast<std::size_t>(static_cast<const char*>(stop) - bytes_.get());
            textEnded_ = true;
            break;
        }
        // The bytes before these hold no line feed.
        const std::size_t lastLineFeed = std::string_view(bytes_.get() + end_, *got).rfind('\n');
        end_ += *got;
        if (lastLineFeed != std::string_view::npos) {
            // With 10 bytes held over, 20 read and the last line feed at index 5 of those, end_ is
            // 30 and given_ 16; the 14 bytes left begin the next piece.
            given_ = end_ - *got + lastLineFeed + 1;
            return std::string_view(bytes_.get(), given_);
        }
    }
    if (end_ == 0) {
        // After a 0x1A the file is still read to its end, through the
        // buffer, which holds nothing more: one that cannot be read whole is
        // no text.
        while (file_) {
            // file_ is still open here only after a 0x1A was read, so the buffer exists and
            // capacity_ is not 0.
            const std::optional<std::size_t> got = file_->read(bytes_.get(), capacity_);
            if (!got) {
                file_.reset();
                return std::nullopt;
            }
            if (*got == 0) file_.reset();
        }
        return std::string_view();
    }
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
