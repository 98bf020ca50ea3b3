#include "tools/output.h"

#include <string>

#include "platform/path.h"

namespace vt::tools {

void Output::put(std::wstring_view text) {
    if (text.empty()) return;
    const std::string bytes = platform::toUtf8(text);
    std::fwrite(bytes.data(), 1, bytes.size(), stream_);
    std::fflush(stream_);
    open_ = text.back() != L'\n';
}

void Output::text(std::wstring_view text) { put(text); }

void Output::line(std::wstring_view text) {
    endLine();
    put(std::wstring(text) + L"\n");
}

void Output::endLine() {
    if (open_) put(L"\n");
}

}  // namespace vt::tools
