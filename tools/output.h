// The output of `vektoma`: command-line text as it comes, and whole lines
// (values, alerts, failures) that never run on from open command-line text.
#pragma once

#include <cstdio>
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

  private:
    void put(std::wstring_view text);

    std::FILE* stream_;
    bool open_ = false;
};

}  // namespace vt::tools
