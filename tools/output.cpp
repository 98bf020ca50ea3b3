/*
 * Converts wide text to UTF-8 and writes it through put, which remembers whether the last line is
 * still open and stops for good at the first error.
 */
#include "tools/output.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/path.h"

namespace vt::tools {

void Output::put(std::wstring_view text) {
    if (text.empty() || error_ != 0) return;
    const std::string bytes = platform::toUtf8(text);
    errno = 0;
    // Flushing each piece makes a failure show at once. errno was cleared so that a stale value is
    // not taken for the reason.
    if (std::fwrite(bytes.data(), 1, bytes.size(), stream_) != bytes.size() ||
        std::fflush(stream_) != 0) {
        error_ = errno != 0 ? errno : EIO;
        return;
    }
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

bool Output::failed(std::string* why) const {
    if (error_ != 0 && why != nullptr) *why = std::strerror(error_);
    return error_ != 0;
}

bool flushed(std::FILE* stream, std::string* why) {
    errno = 0;
    // ferror also catches an earlier failure, whose errno is gone; EIO then stands in.
    if (std::fflush(stream) == 0 && !std::ferror(stream)) return true;
    *why = std::strerror(errno != 0 ? errno : EIO);
    return false;
}

}  // namespace vt::tools
