// The 8-bit text of the summation's files, over binary file access.
//
// Every file of the summation is 8-bit text: each byte is one character with
// the same code (0x00 to 0xFF), whatever code page wrote it, held as one
// char. On reading, a byte 0x1A ends the text; what a line holds is the
// reader's business (record_scan.h, catalogue.h). What is written goes out
// byte for byte, so the same bytes come out on every platform.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/fs.h"

namespace vt {

// Reads files one after another in pieces of whole lines, through one
// buffer of a few hundred KiB that grows only for a line longer than it: a
// file of any size takes that much memory, and each piece is read where the
// cache still holds it.
class LineReader {
  public:
    // Opens the named file in place of the one before. False when it cannot
    // be opened.
    bool open(std::wstring_view name);
    // The size the open file reports, or 0 when it tells none: only a hint.
    std::uint64_t reportedSize() const { return reportedSize_; }
    // The open file's next piece: whole lines, each up to and with its line
    // feed, and last what stands after the last line feed. The text ends at
    // the file's end or at its first 0x1A; past it the piece is empty, once
    // the rest of the file has been read too. Nothing when a read fails,
    // before the text's end or after it (nothing more is read of the file). At
    // least 8 bytes after a piece's end can be read (of no meaning). May
    // throw std::bad_alloc, or std::length_error for a line larger than
    // memory can hold.
    std::optional<std::string_view> next();
    // Calls fn(piece) for each piece of the open file up to its text's end.
    // False when a read fails.
    template <typename Fn>
    bool forEachPiece(Fn&& fn) {
        for (;;) {
            const std::optional<std::string_view> piece = next();
            if (!piece) return false;
            if (piece->empty()) return true;
            fn(*piece);
        }
    }

  private:
    void grow();

    std::unique_ptr<platform::ReadableFile> file_;
    std::uint64_t reportedSize_ = 0;
    std::unique_ptr<char[]> bytes_;
    std::size_t capacity_ = 0;
    // Bytes read and not yet handed out are bytes_[given_ .. end_).
    std::size_t given_ = 0;
    std::size_t end_ = 0;
    bool textEnded_ = false;
};

// Writes text to a file opened for writing, as it stands (line ends are
// the caller's). After the first failure every call answers false and
// nothing more is written.
class TextWriter {
  public:
    explicit TextWriter(std::unique_ptr<platform::WritableFile> file);
    ~TextWriter();
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;

    // False once any write has failed.
    bool write(std::string_view text);
    // Closes the file. True only when every byte reached the file and the
    // close succeeded.
    bool close();

  private:
    std::unique_ptr<platform::WritableFile> file_;
    bool ok_ = true;
};

}  // namespace vt
