// The 8-bit text of the summation's files, over binary file access.
//
// Every file of the summation is 8-bit text: each byte is one character with
// the same code (0x00 to 0xFF), whatever code page wrote it. On reading, a
// byte 0x1A ends the text, and a line ends at a line feed, or at a carriage
// return followed by a line feed (a lone carriage return stays a character
// of its line). On writing, each line feed becomes a carriage return and a
// line feed. Text is held in std::string, one char per character. The same bytes come
// out on every platform.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/fs.h"
#include "sumsort/large_vector.h"

namespace vt {

// The whole text of the named file: its bytes up to the first 0x1A, read to
// the end whatever size the file reports. Nothing when the file cannot be
// opened or a read fails. May throw std::bad_alloc.
std::optional<std::string> readTextFile(std::wstring_view name);

// Calls fn(line) for each line of |text| in order, without its line end.
// The last line need not have a line end; a text that ends with one has no
// empty line after it. Empty lines are passed too.
template <typename Fn>
void forEachTextLine(std::string_view text, Fn&& fn) {
    // Lines are mostly short: a plain loop beats a library search here.
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        const char* const start = p;
        while (p < end && *p != '\n') ++p;
        if (p == end) {
            fn(std::string_view(start, static_cast<std::size_t>(p - start)));
            return;
        }
        const char* const stop = p > start && p[-1] == '\r' ? p - 1 : p;
        fn(std::string_view(start, static_cast<std::size_t>(stop - start)));
        ++p;
    }
}

// One buffer that the texts of several files pass through in turn, grown
// as a file needs and never filled with anything but the file's bytes.
class TextBuffer {
  public:
    // Reads the named file whole, to the end whatever size it reports, in
    // place of the text before. False when it cannot be opened or a read
    // fails (the text is then empty). May throw std::bad_alloc.
    bool read(std::wstring_view name);
    // The text last read: its bytes up to the first 0x1A. At least 8 bytes
    // after its end can be read (of no meaning).
    std::string_view text() const { return text_; }

  private:
    void reserve(std::size_t capacity);

    LargeChars bytes_;
    std::size_t capacity_ = 0;
    std::string_view text_;
};

// Writes text to a file opened for writing, with CR LF line ends, through a
// buffer of its own. After the first failure every call answers false and
// nothing more is written.
class TextWriter {
  public:
    explicit TextWriter(std::unique_ptr<platform::WritableFile> file);
    ~TextWriter();
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;

    // False once any write has failed.
    bool write(std::string_view text);
    // Writes |text| as it stands, for text whose line ends are CR LF
    // already; what write() buffered goes first. False once any write has
    // failed.
    bool writeAsIs(std::string_view text);
    // Writes what is buffered and closes the file. True only when every
    // byte reached the file and the close succeeded.
    bool close();

  private:
    bool flush();

    std::unique_ptr<platform::WritableFile> file_;
    std::string buffer_;
    bool ok_ = true;
};

}  // namespace vt
