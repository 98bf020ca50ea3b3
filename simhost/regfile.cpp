// Registry export files, as regedit writes them.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/path.h"
#include "simhost/internal.h"
#include "simhost/registry.h"

namespace vt::sim {
namespace {

// Takes two bytes at a time, low byte first, so an odd byte at the end is dropped. Where wchar_t
// has four bytes, a surrogate pair becomes one character; where it has two, the units pass through
// as they are. A surrogate without its partner is kept unchanged.
std::wstring decodeUtf16le(std::string_view bytes) {
    std::wstring out;
    out.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        auto unit = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]) |
                                               (static_cast<unsigned char>(bytes[i + 1]) << 8));
        if (sizeof(wchar_t) == 4 && unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
            auto low = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 2]) |
                                                  (static_cast<unsigned char>(bytes[i + 3]) << 8));
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra
                // step below keeps the low half from being read again as a character of its own.
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        out += static_cast<wchar_t>(unit);
    }
    return out;
}

// The file's text. UTF-16 other than little-endian with a byte-order mark
// is refused by name, as a file of one byte per character would otherwise
// read as a text of NULs and stray characters.
bool decode(std::string_view bytes, std::wstring* text, std::wstring* error) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const wchar_t* kind = nullptr;
    if (bytes.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xFE) {
        *text = decodeUtf16le(bytes.substr(2));
        return true;
    }
    // The two tests without a mark rest on the text starting with an ASCII character, whose other
    // UTF-16 byte is zero: W is 57 00 in little-endian and 00 57 in big-endian. Two zero bytes
    // match neither and go on as UTF-8.
    if (bytes.size() >= 2 && byte(0) == 0xFE && byte(1) == 0xFF)
        kind = L"UTF-16 big-endian text (byte-order mark FE FF)";
    else if (bytes.size() >= 2 && byte(0) == 0 && byte(1) != 0)
        kind = L"UTF-16 big-endian text without a byte-order mark";
    else if (bytes.size() >= 2 && byte(0) != 0 && byte(1) == 0)
        kind = L"UTF-16 little-endian text without a byte-order mark";
    if (kind != nullptr) {
        if (error)
            *error = L"line 1: " + std::wstring(kind) +
                     L"; a registry export is UTF-16LE with a byte-order mark (FF FE), or "
                     L"ASCII/UTF-8";
        return false;
    }
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.remove_prefix(3);
    *text = platform::fromUtf8(bytes);
    return true;
}

// |text| as a message shows it, a NUL character as \0.
std::wstring visible(std::wstring_view text) {
    std::wstring out;
    for (const wchar_t c : cut(text)) {
        if (c == L'\0')
            out += L"\\0";
        else
            out += c;
    }
    return out;
}

std::wstring_view trim(std::wstring_view s) {
    while (!s.empty() && (s.front() == L' ' || s.front() == L'\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == L' ' || s.back() == L'\t' || s.back() == L'\r'))
        s.remove_suffix(1);
    return s;
}

// A quoted text at the start of |s|, escapes resolved; |s| moves past it.
bool quoted(std::wstring_view& s, std::wstring* out) {
    if (s.empty() || s.front() != L'"') return false;
    out->clear();
    out->reserve(std::min(s.find(L'"', 1),
                          s.size()));  // room enough, so that a long text is not copied as it grows
    for (std::size_t i = 1; i < s.size(); ++i) {
        if (s[i] == L'"') {
            s.remove_prefix(i + 1);
            return true;
        }
        if (s[i] == L'\\' && i + 1 < s.size()) ++i;
        *out += s[i];
    }
    return false;
}

std::wstring shown(std::wstring_view key) { return L"[" + visible(key) + L"]"; }

// Why the registry would not take |key|, or nothing.
std::wstring refusal(std::wstring_view key, const KeyPath& path) {
    switch (path.fault) {
        case KeyPath::Fault::None:
            return {};
        case KeyPath::Fault::NoRoot:
            return L"key " + shown(key) +
                   L" is not below HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER, the roots the "
                   L"registry has";
        case KeyPath::Fault::LongName:
            return L"key name of " + std::to_wstring(path.below.back().size()) +
                   L" characters in " + shown(key) + L"; the registry takes at most " +
                   std::to_wstring(kMaxKeyNameLength);
        case KeyPath::Fault::TooDeep:
            return L"key " + shown(key) + L" nested deeper than " + std::to_wstring(kMaxKeyDepth) +
                   L" levels, the most the registry takes";
        case KeyPath::Fault::Nul:
            return L"key " + shown(key) +
                   L" has a NUL character in a name; the registry ends names there";
    }
    return {};
}

// A value line with its line number, counted from 1, so that import() can still name the line once
// the text is gone. An @ line has an empty name.
struct StringValue {
    std::wstring name, value;
    int line = 0;
};

// The string values under one key line, in file order.
struct Section {
    std::wstring key;
    std::vector<StringValue> values;
    bool atRoot = false;
};

// |owned|, when given, holds |bytes| and is emptied once they are text.
bool parse(std::string_view bytes, std::vector<Section>* sections, std::wstring* error,
           std::string* owned = nullptr) {
    std::wstring text;
    if (!decode(bytes, &text, error)) return false;
    // Swapping with an empty string gives the memory back, which clear() need not do. |bytes|
    // views that memory and must not be read from here on. When decode() fails, |*owned| keeps its
    // content.
    if (owned) std::string().swap(*owned);
    // Collected apart and handed over at the very end, so a failure leaves |*sections| as it was.
    std::vector<Section> found;
    Section* section = nullptr;  // null before the first key line and after a removal
    bool header = false;
    bool continued = false;
    int lineNo = 0;
    auto fail = [&](std::wstring_view why) {
        if (error) *error = L"line " + std::to_wstring(lineNo) + L": " + std::wstring(why);
        return false;
    };
    std::size_t start = 0;
    // With <= the text after the last LF counts as a line even when empty: a text of one letter
    // and a LF has size 2, gives lines at 0 and 2, and ends with |start| at 3. An empty text gets
    // one pass and then fails for want of a header.
    while (start <= text.size()) {
        std::size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        const std::wstring_view raw = std::wstring_view(text).substr(start, end - start);
        std::wstring_view line = trim(raw);
        start = end + 1;
        ++lineNo;
        // Lines end in LF or CR LF; a CR anywhere else means the file was
        // written with another system's line ends.
        const std::size_t cr = raw.find(L'\r');
        // Looks at |raw| because trim() has already taken the CR off |line|. find() gives the
        // first CR, so CR CR LF fails too, as does a CR that ends the text without a LF.
        if (cr != std::wstring_view::npos && (cr + 1 != raw.size() || end == text.size()))
            return fail(L"lines end in CR alone; a registry export ends its lines in CR LF");
        // Lines that continue a value of another type end in a backslash.
        const bool wasContinued = continued;
        continued = wasContinued && !line.empty() && line.back() == L'\\';
        if (wasContinued || line.empty() || line.front() == L';') continue;
        if (!header) {
            if (line != L"Windows Registry Editor Version 5.00" && line != L"REGEDIT4")
                return fail(L"not a registry export file");
            header = true;
            continue;
        }
        if (line.front() == L'[') {
            if (line.back() != L']') return fail(L"unclosed key name");
            const std::wstring_view key = line.substr(1, line.size() - 2);
            section = nullptr;
            // [] is treated as a removal too. With |section| null, the value lines that follow are
            // still checked for form but not kept.
            if (key.empty() || key.front() == L'-') continue;  // a key removal
            const KeyPath path = splitKeyPath(key);
            if (std::wstring why = refusal(key, path); !why.empty()) return fail(why);
            found.push_back(Section{std::wstring(key), {}, path.below.empty()});
            // push_back() may move the sections, so the pointer is taken afresh after it.
            section = &found.back();
            continue;
        }
        StringValue entry;
        entry.line = lineNo;
        std::wstring_view rest = line;
        if (rest.front() == L'@') {
            rest.remove_prefix(1);
        } else if (!quoted(rest, &entry.name)) {
            return fail(L"malformed value line");
        }
        rest = trim(rest);
        if (rest.empty() || rest.front() != L'=') return fail(L"malformed value line");
        // Tested before the value's type is looked at, so a bad name fails the file even on a line
        // that would be skipped. The root test below comes early for the same reason.
        if (entry.name.find(L'\0') != std::wstring::npos)
            return fail(L"the value name \"" + visible(entry.name) +
                        L"\" has a NUL character; the registry ends names there");
        rest = trim(rest.substr(1));
        if (section != nullptr && section->atRoot)
            return fail(L"a value at the root key " + shown(section->key) +
                        L"; values belong in the keys below a root");
        if (rest.empty() || rest.front() != L'"') {
            continued = !rest.empty() && rest.back() == L'\\';
            continue;  // a value of another type
        }
        if (!quoted(rest, &entry.value) || !trim(rest).empty())
            return fail(L"malformed string value");
        if (section != nullptr) section->values.push_back(std::move(entry));
    }
    if (!header) return fail(L"not a registry export file");
    *sections = std::move(found);
    return true;
}

// Writes what parse() found.
bool import(std::vector<Section>& sections, Registry& registry, std::wstring* error) {
    for (Section& section : sections) {
        std::vector<Registry::NamedString> values;
        values.reserve(section.values.size());
        // The name is copied, not moved, as the message below may need it; the value is not read
        // again.
        for (StringValue& v : section.values) values.emplace_back(v.name, std::move(v.value));
        // setStrings() would create the key, so a key line without string values leaves no key
        // behind.
        if (values.empty()) continue;
        const std::size_t written = registry.setStrings(section.key, values);
        // The count written is also the index of the first value refused: 2 of 5 written points at
        // values[2]. A refused key gives 0 and so names its first value.
        if (written < values.size()) {
            if (error)
                *error = L"line " + std::to_wstring(section.values[written].line) +
                         L": the registry refused the value \"" +
                         visible(section.values[written].name) + L"\" of " + shown(section.key);
            return false;
        }
    }
    return true;
}

}  // namespace

// Without |entries| the call just checks the file. On failure |*entries| is left as it was; on
// success its old content is replaced.
bool parseRegFile(std::string_view bytes, std::vector<RegEntry>* entries, std::wstring* error) {
    std::vector<Section> sections;
    if (!parse(bytes, &sections, error)) return false;
    if (!entries) return true;
    entries->clear();
    for (Section& section : sections)
        for (StringValue& v : section.values)
            entries->push_back(RegEntry{section.key, std::move(v.name), std::move(v.value)});
    return true;
}

// parse() has read the whole file before import() starts, so a malformed line leaves the registry
// untouched, while a refusal by the registry itself comes after earlier writes.
bool importRegFile(std::string_view bytes, Registry& registry, std::wstring* error) {
    std::vector<Section> sections;
    return parse(bytes, &sections, error) && import(sections, registry, error);
}

bool importRegFile(std::string* bytes, Registry& registry, std::wstring* error) {
    std::vector<Section> sections;
    return parse(*bytes, &sections, error, bytes) && import(sections, registry, error);
}

}  // namespace vt::sim
