// The output of `vektoma`: command-line text as it comes, and whole lines
// (values, alerts, failures) that never run on from open command-line text.
// A write that fails (a full disk, a closed stream) is kept as the stream's
// error: nothing more is written, and failed() tells why.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace vt::tools {

class Output {
  public:
    explicit Output(std::FILE* stream) : stream_(stream) {}

    // Command-line text, written unchanged.
    void text(std::wstring_view text);
    // One line of its own, started on a new line if the current one is open.
    void line(std::wstring_view text);
    // Ends an open line (before a prompt, or at the end).
    void endLine();

    // Whether a write failed; |why| then tells the system's reason.
    bool failed(std::string* why = nullptr) const;

  private:
    void put(std::wstring_view text);

    std::FILE* stream_;
    bool open_ = false;
    int error_ = 0;  // the errno of the first write that failed, or 0
};

// Flushes |stream|. False, with the system's reason, when that or any write
// before failed.
bool flushed(std::FILE* stream, std::string* why);

}  // namespace vt::tools
