// The Lisp reader: text to values.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>

#include "simhost/internal.h"

namespace vt::sim {
namespace {

constexpr int kMaxReadDepth = 1000;

// Reads by recursive descent over one position that only moves forward. Blanks and comments are
// skipped before each form, so form() starts on a character that belongs to it, and atom() takes
// at least one character.
class Reader {
  public:
    Reader(std::wstring_view text, std::size_t pos) : text_(text), pos_(pos) {}

    // The next form, or null at the end of the text.
    ValuePtr next() {
        skipBlank();
        // Null means the end of the text and is not the value nil, which a source text of nil or
        // () gives.
        if (pos_ >= text_.size()) return nullptr;
        return form();
    }

    std::size_t position() const { return pos_; }

  private:
    bool atEnd() const { return pos_ >= text_.size(); }
    wchar_t peek() const { return text_[pos_]; }

    void skipBlank() {
        while (!atEnd()) {
            wchar_t c = peek();
            if (c == L';') {
                if (pos_ + 1 < text_.size() && text_[pos_ + 1] == L'|') {
                    // The search starts behind the opening pair, so that the bar in ;|; does not
                    // close the comment it opens. Block comments do not nest, and one without an
                    // end runs to the end of the text.
                    std::size_t close = text_.find(L"|;", pos_ + 2);
                    pos_ = close == std::wstring_view::npos ? text_.size() : close + 2;
                } else {
                    // A line ends in LF, CR LF or CR alone.
                    while (!atEnd() && peek() != L'\n' && peek() != L'\r') ++pos_;
                }
            } else if (c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'\f' ||
                       c == L'\v') {
                ++pos_;
            } else {
                return;
            }
        }
    }

    // One level deeper for a list or a quote; the reader recurses, so the
    // depth is kept well below what the smallest thread stack holds.
    class Level {
      public:
        explicit Level(int& depth) : depth_(depth) {
            if (++depth_ > kMaxReadDepth) {
                // A constructor that throws gets no destructor call, so the count is taken back by
                // hand.
                --depth_;
                lispError(L"malformed list on input: nested deeper than " +
                          std::to_wstring(kMaxReadDepth) + L" levels");
            }
        }
        ~Level() { --depth_; }
        Level(const Level&) = delete;
        Level& operator=(const Level&) = delete;

      private:
        int& depth_;
    };

    ValuePtr form() {
        wchar_t c = peek();
        if (c == L'(' || c == L'\'') {
            Level level(depth_);
            return c == L'(' ? listForm() : quoteForm();
        }
        if (c == L')') lispError(L"extra right paren on input");
        if (c == L'"') return stringLiteral();
        return atom();
    }

    ValuePtr listForm() {
        ++pos_;
        std::vector<ValuePtr> items;
        for (;;) {
            skipBlank();
            if (atEnd()) lispError(L"malformed list on input");
            if (peek() == L')') {
                ++pos_;
                return list(std::move(items));
            }
            items.push_back(form());
        }
    }

    ValuePtr quoteForm() {
        ++pos_;
        skipBlank();
        if (atEnd()) lispError(L"malformed list on input");
        // 'x becomes (QUOTE x). A quote uses a level just as a list does, so '(a) is two levels
        // deep.
        return list({symbol(L"QUOTE"), form()});
    }

    // The characters up to the closing quote, at most: room for the text,
    // so that a long literal is not copied as it grows.
    std::size_t literalSpan() const {
        // An escape is stepped over as two characters, so an escaped quote does not end the scan.
        // A backslash at the very end carries the position one past the text, which the min below
        // takes back.
        std::size_t at = pos_;
        while (at < text_.size() && text_[at] != L'"') at += text_[at] == L'\\' ? 2 : 1;
        return std::min(at, text_.size()) - pos_;
    }

    ValuePtr stringLiteral() {
        ++pos_;
        std::wstring out;
        out.reserve(literalSpan());
        for (;;) {
            if (atEnd()) lispError(L"malformed string on input");
            wchar_t c = text_[pos_++];
            if (c == L'"') return stringOf(std::move(out));
            if (c != L'\\') {
                out += c;
                continue;
            }
            if (atEnd()) lispError(L"malformed string on input");
            wchar_t e = text_[pos_++];
            switch (e) {
                case L'n':
                    out += L'\n';
                    break;
                case L't':
                    out += L'\t';
                    break;
                case L'r':
                    out += L'\r';
                    break;
                case L'e':
                    out += L'\x1b';
                    break;
                default:
                    if (e >= L'0' && e <= L'7') {
                        // Up to three octal digits make one character: \101 is 1 * 64 + 0 * 8 + 1
                        // = 65, the letter A. A fourth digit is ordinary text.
                        unsigned code = static_cast<unsigned>(e - L'0');
                        for (int k = 0; k < 2 && !atEnd() && peek() >= L'0' && peek() <= L'7'; ++k)
                            code = code * 8 + static_cast<unsigned>(text_[pos_++] - L'0');
                        out += static_cast<wchar_t>(code);
                    } else {
                        out += e;  // \\, \" and any other character stand for themselves
                    }
            }
        }
    }

    ValuePtr atom() {
        std::size_t start = pos_;
        while (!atEnd()) {
            wchar_t c = peek();
            if (c == L'(' || c == L')' || c == L'\'' || c == L'"' || c == L';' || c == L' ' ||
                c == L'\t' || c == L'\n' || c == L'\r' || c == L'\f' || c == L'\v')
                break;
            ++pos_;
        }
        std::wstring token(text_.substr(start, pos_ - start));
        // Numbers are tried before names, so only a token that parseNumber refuses is folded and
        // compared with NIL and T.
        if (ValuePtr number = parseNumber(token)) return number;
        std::wstring name = fold(token);
        if (name == L"NIL") return nil();
        if (name == L"T") return t();
        return symbol(name);
    }

    static ValuePtr parseNumber(const std::wstring& token) {
        std::size_t i = (token[0] == L'+' || token[0] == L'-') ? 1 : 0;
        if (i < token.size() && token[i] == L'.') ++i;
        // After a sign and a point, each optional, a digit must follow. This leaves + and - alone
        // as symbols and accepts -.5.
        if (i >= token.size() || token[i] < L'0' || token[i] > L'9') return nullptr;
        // Keeps out forms that strtod would take, such as the hexadecimal 0x1F. What passes is
        // plain ASCII, so the narrow copy below loses nothing.
        if (token.find_first_not_of(L"+-.0123456789eE") != std::wstring::npos) return nullptr;
        // A sign after the first character rules out an integer: 1- goes on to strtod, which stops
        // at the sign, and so ends up a symbol.
        bool integral = token.find_first_not_of(L"+-0123456789") == std::wstring::npos &&
                        token.find_first_of(L"+-", 1) == std::wstring::npos;
        std::string narrow(token.begin(), token.end());
        const char* begin = narrow.c_str();
        char* end = nullptr;
        errno = 0;
        if (integral) {
            long long v = std::strtoll(begin, &end, 10);
            // An integer outside 32 bits is not an error but falls through to the real: 2147483647
            // stays an Int, 2147483648 becomes 2147483648.0.
            if (*end == '\0' && errno == 0 && v >= std::numeric_limits<std::int32_t>::min() &&
                v <= std::numeric_limits<std::int32_t>::max())
                return integer(static_cast<std::int32_t>(v));
        }
        errno = 0;
        double d = std::strtod(begin, &end);
        // The whole token has to be used up; a token such as 1.2.3 is left to be a symbol.
        if (*end != '\0') return nullptr;
        return real(d);
    }

    std::wstring_view text_;
    std::size_t pos_ = 0;
    int depth_ = 0;
};

}  // namespace

// Reads one form from *pos and moves *pos behind it, so repeated calls go through a source until
// null comes back. When the reader throws, *pos keeps its old value.
ValuePtr readForm(std::wstring_view source, std::size_t* pos) {
    Reader reader(source, *pos);
    ValuePtr form = reader.next();
    *pos = reader.position();
    return form;
}

}  // namespace vt::sim
