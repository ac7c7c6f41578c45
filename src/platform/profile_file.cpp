/*
 * Reads and edits initialization files as text held in memory; no state is kept between calls. A
 * read decodes the file's bytes, searches the text for the section and key, then unquotes or
 * parses the value. A write decodes the same way, changes one entry in the text, encodes it again
 * in the encoding found and puts the new file in place through a temporary one. The parsing
 * helpers return views into the decoded text, so that text must outlive them.
 */
#include "platform/profile_file.h"

#include <vector>

#include "platform/files.h"
#include "util/text.h"
#include "util/utf.h"

namespace uledger {
namespace {

bool IsSpaceOrTab(char16_t c) {
    return c == u' ' || c == u'\t';
}

// The fallback of a read loses its trailing blanks only.
std::u16string TrimTrailingBlanks(std::u16string_view text) {
    while (!text.empty() && IsSpaceOrTab(text.back())) {
        text.remove_suffix(1);
    }
    return std::u16string(text);
}

std::u16string_view TrimBlanks(std::u16string_view text) {
    while (!text.empty() && IsSpaceOrTab(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsSpaceOrTab(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// One line of the file: its content and the line break after it.
struct Line {
    std::u16string_view content;
    std::u16string_view ending;
};

// Content and endings together cover the text without gaps, so appending them in order gives it
// back exactly. CR, LF and CRLF each end a line: "a\r\n\nb" gives ("a", CRLF), ("", LF), ("b", no
// ending). A break at the very end adds no empty line.
std::vector<Line> SplitLines(std::u16string_view text) {
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = start;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') {
            ++end;
        }
        std::size_t next = end;
        if (next < text.size() && text[next] == u'\r') {
            ++next;
        }
        if (next < text.size() && text[next] == u'\n') {
            ++next;
        }
        lines.push_back({text.substr(start, end - start), text.substr(end, next - end)});
        start = next;
    }
    return lines;
}

// The section name of a "[name]" line; nothing for other lines.
std::optional<std::u16string_view> SectionName(std::u16string_view line) {
    line = TrimBlanks(line);
    if (line.empty() || line.front() != u'[') {
        return std::nullopt;
    }
    line.remove_prefix(1);
    // Text after the bracket is ignored, and without a closing bracket the rest of the line is the
    // name: "[ a ] x" and "[a" both give "a".
    std::size_t close = line.find(u']');
    if (close != std::u16string_view::npos) {
        line = line.substr(0, close);
    }
    return TrimBlanks(line);
}

// Key and value of an entry line; no key for blank and comment lines, no value
// for a line without '='.
struct Entry {
    std::u16string_view key;
    std::optional<std::u16string_view> value;
};

Entry ParseEntry(std::u16string_view line) {
    line = TrimBlanks(line);
    if (line.empty() || line.front() == u';') {
        return {};
    }
    // The first '=' splits, so "a=b=c" has the key "a" and the value "b=c". A line "=x" has an
    // empty key, which the searches skip.
    std::size_t equals = line.find(u'=');
    if (equals == std::u16string_view::npos) {
        return {line, std::nullopt};
    }
    return {TrimBlanks(line.substr(0, equals)), TrimBlanks(line.substr(equals + 1))};
}

std::u16string_view Unquote(std::u16string_view value) {
    // One matching pair is taken off, so blanks inside it survive. The size check keeps a lone
    // quote from being taken for both ends of a pair.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// Pure ASCII gives false, since it reads the same either way; DecodeProfileBytes then takes it as
// ANSI.
bool IsWellFormedUtf8WithNonAscii(std::span<const std::uint8_t> bytes) {
    bool nonAscii = false;
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::uint8_t lead = bytes[i];
        std::size_t extra = 0;
        std::uint32_t minimum = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1, minimum = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2, minimum = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3, minimum = 0x10000;
        } else {
            return false;
        }
        // A sequence cut off by the end of the bytes fails here, before it is read. E2 82 as the
        // last two bytes needs 2 more after the lead, but only 2 remain including it.
        if (extra >= bytes.size() - i) {
            return false;
        }
        // The shift leaves the lead byte's payload bits: 0x1F, 0x0F or 0x07 for 1, 2 or 3 further
        // bytes. C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9.
        std::uint32_t code = lead & (0x3F >> extra);
        for (std::size_t k = 1; k <= extra; ++k) {
            std::uint8_t next = bytes[i + k];
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            code = (code << 6) | (next & 0x3F);
        }
        // Catches what the byte patterns let through: E0 80 80 is an overlong 0, F4 90 80 80 is
        // 0x110000, and ED A0 80 is the surrogate 0xD800.
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        nonAscii = true;
        i += extra + 1;
    }
    return nonAscii;
}

// The whole file, when it exists, is a regular file and is not too large.
enum class ReadResult { Read, Missing, Unreadable };

// Missing and Unreadable are kept apart for the writer: it may create a missing file, but must not
// replace one whose content it could not read.
ReadResult ReadProfileFile(std::u16string_view path, ProfileText& result) {
    result = {};
    FileHandle file = OpenForRead(path);
    if (!file) {
        return FileExists(path) ? ReadResult::Unreadable : ReadResult::Missing;
    }
    std::uint64_t size = 0;
    if (!RegularFileSize(file, size) || size > kMaxProfileFileSize) {
        return ReadResult::Unreadable;
    }
    // An empty file counts as read; it has no bytes to map.
    if (size == 0) {
        return ReadResult::Read;
    }
    MappedView view = MappedView::Map(file, size);
    if (!view) {
        return ReadResult::Unreadable;
    }
    result = DecodeProfileBytes(view.Bytes());
    return ReadResult::Read;
}

}  // namespace

// Byte order marks are tested before the content is judged. The encoding goes along with the text
// so that a later write can keep it.
ProfileText DecodeProfileBytes(std::span<const std::uint8_t> bytes) {
    ProfileText result;
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        result.encoding = ProfileEncoding::Utf16Le;
        // The mark's two bytes are left out and an odd last byte is dropped: 7 bytes give (7 - 2)
        // / 2 = 2 units.
        std::size_t count = (bytes.size() - 2) / 2;
        result.text.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            result.text[i] = static_cast<char16_t>(bytes[2 + 2 * i] | (bytes[3 + 2 * i] << 8));
        }
        return result;
    }
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        result.encoding = ProfileEncoding::Utf8WithBom;
        bytes = bytes.subspan(3);
        result.text =
            FromUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        return result;
    }
    if (IsWellFormedUtf8WithNonAscii(bytes)) {
        result.encoding = ProfileEncoding::Utf8;
        result.text =
            FromUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        return result;
    }
    result.encoding = ProfileEncoding::Ansi;
    // Each byte becomes the character of the same number, 0xE9 becoming U+00E9, so
    // EncodeProfileText can restore it exactly.
    result.text.assign(bytes.begin(), bytes.end());
    return result;
}

std::string EncodeProfileText(std::u16string_view text, ProfileEncoding encoding) {
    std::string bytes;
    switch (encoding) {
        case ProfileEncoding::Utf16Le:
            bytes.reserve(2 + 2 * text.size());
            bytes += "\xFF\xFE";
            for (char16_t c : text) {
                bytes += static_cast<char>(c & 0xFF);
                bytes += static_cast<char>(c >> 8);
            }
            break;
        case ProfileEncoding::Utf8WithBom:
            bytes = "\xEF\xBB\xBF" + ToUtf8(text);
            break;
        case ProfileEncoding::Utf8:
            bytes = ToUtf8(text);
            break;
        case ProfileEncoding::Ansi:
            bytes.reserve(text.size());
            for (char16_t c : text) {
                // ProfileFileWriteString switches to UTF-16LE before a character above 0xFF would
                // get here and become '?'.
                bytes += c <= 0xFF ? static_cast<char>(c) : '?';
            }
            break;
    }
    return bytes;
}

// The first matching key decides, even when it has no '=' and a later duplicate has a value. Names
// match without regard to case.
std::optional<std::u16string> FindProfileValue(std::u16string_view text,
                                               std::u16string_view section,
                                               std::u16string_view key) {
    section = TrimBlanks(section);
    key = TrimBlanks(key);
    bool inSection = false;
    bool seenSection = false;
    for (const Line& line : SplitLines(text)) {
        if (auto name = SectionName(line.content)) {
            // The first section of that name holds the keys read.
            if (inSection) {
                return std::nullopt;
            }
            inSection = !seenSection && EqualsNoCase(*name, section);
            seenSection = seenSection || inSection;
            continue;
        }
        if (!inSection) {
            continue;
        }
        Entry entry = ParseEntry(line.content);
        if (!entry.key.empty() && EqualsNoCase(entry.key, key)) {
            if (!entry.value) {
                return std::nullopt;
            }
            return std::u16string(Unquote(*entry.value));
        }
    }
    return std::nullopt;
}

// Returns the whole text with at most one entry changed, in the first section of that name. A key
// found is replaced or removed; otherwise a value is added at the section's end, or in a new
// section at the end of the text.
std::u16string UpdateProfileText(std::u16string_view text, std::u16string_view section,
                                 std::u16string_view key,
                                 std::optional<std::u16string_view> value) {
    section = TrimBlanks(section);
    key = TrimBlanks(key);
    std::vector<Line> lines = SplitLines(text);
    // Where the section starts and the line after its last entry.
    std::optional<std::size_t> sectionLine;
    std::size_t insertAt = 0;
    std::optional<std::size_t> keyLine;
    std::u16string_view storedKey = key;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (auto name = SectionName(lines[i].content)) {
            if (sectionLine) {
                break;
            }
            if (EqualsNoCase(*name, section)) {
                sectionLine = i;
                insertAt = i + 1;
            }
            continue;
        }
        if (!sectionLine) {
            continue;
        }
        Entry entry = ParseEntry(lines[i].content);
        // Blank lines that close a section stay below a new entry. With lines "[a]", "x=1", "",
        // "[b]", insertAt ends at 2, just before the blank one.
        if (!TrimBlanks(lines[i].content).empty()) {
            insertAt = i + 1;
        }
        if (!entry.key.empty() && EqualsNoCase(entry.key, key)) {
            // A replaced key keeps the name it was written with.
            keyLine = i;
            storedKey = entry.key;
            break;
        }
    }

    const std::u16string_view kLineBreak = u"\r\n";
    std::u16string entryText;
    if (value) {
        entryText.append(storedKey).append(u"=").append(*value);
    }
    std::u16string result;
    // The 8 covers the longest addition, a new section: two brackets and three line breaks of two
    // characters.
    result.reserve(text.size() + entryText.size() + section.size() + 8);
    auto appendLine = [&result](const Line& line) {
        result.append(line.content).append(line.ending);
    };
    if (keyLine) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i != *keyLine) {
                appendLine(lines[i]);
            } else if (value) {
                // The old ending is kept, so a last line without a break stays so. Without a value
                // nothing is appended, which removes the line.
                result.append(entryText).append(lines[i].ending);
            }
        }
        return result;
    }
    if (!value) {
        return std::u16string(text);
    }
    if (sectionLine) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i == insertAt) {
                result.append(entryText).append(kLineBreak);
            }
            Line line = lines[i];
            // The line before the new entry needs a break of its own.
            if (i + 1 == insertAt && line.ending.empty()) {
                line.ending = kLineBreak;
            }
            appendLine(line);
        }
        // An entry that belongs after the last line has an index the loop never reaches.
        if (insertAt >= lines.size()) {
            result.append(entryText).append(kLineBreak);
        }
        return result;
    }
    result.assign(text);
    if (!lines.empty() && lines.back().ending.empty()) {
        result.append(kLineBreak);
    }
    result.append(u"[").append(section).append(u"]").append(kLineBreak);
    result.append(entryText).append(kLineBreak);
    return result;
}

// Stops at the first character that is no digit: "12ab" gives 12, "abc" gives 0. Leading blanks
// can still occur in a value that was quoted.
int ParseProfileInt(std::u16string_view value) {
    std::size_t i = 0;
    while (i < value.size() && IsSpaceOrTab(value[i])) {
        ++i;
    }
    bool negative = false;
    if (i < value.size() && (value[i] == u'-' || value[i] == u'+')) {
        negative = value[i] == u'-';
        ++i;
    }
    std::uint32_t number = 0;
    for (; i < value.size() && value[i] >= u'0' && value[i] <= u'9'; ++i) {
        // Unsigned arithmetic wraps instead of overflowing: "4294967297" gives 1.
        number = number * 10 + static_cast<std::uint32_t>(value[i] - u'0');
    }
    if (negative) {
        number = 0u - number;
    }
    return static_cast<int>(number);
}

std::u16string ProfileFileGetString(std::u16string_view section, std::u16string_view key,
                                    std::u16string_view fallback, std::size_t size,
                                    std::u16string_view path) {
    // Must come first, as size - 1 below would wrap for 0.
    if (size == 0) {
        return {};
    }
    ProfileText file;
    std::optional<std::u16string> value;
    if (ReadProfileFile(path, file) == ReadResult::Read) {
        value = FindProfileValue(file.text, section, key);
    }
    // A key found with an empty value beats the fallback here, unlike in ProfileFileGetInt. The
    // size counts a terminator, so 5 leaves at most 4 characters.
    std::u16string result = value ? std::move(*value) : TrimTrailingBlanks(fallback);
    if (result.size() > size - 1) {
        result.resize(size - 1);
    }
    return result;
}

int ProfileFileGetInt(std::u16string_view section, std::u16string_view key, int fallback,
                      std::u16string_view path) {
    ProfileText file;
    if (ReadProfileFile(path, file) != ReadResult::Read) {
        return fallback;
    }
    std::optional<std::u16string> value = FindProfileValue(file.text, section, key);
    // An empty value counts as missing, as with GetPrivateProfileIntW.
    if (!value || value->empty()) {
        return fallback;
    }
    return ParseProfileInt(*value);
}

bool ProfileFileWriteString(std::u16string_view section, std::u16string_view key,
                            std::optional<std::u16string_view> value, std::u16string_view path) {
    // An entry with an empty key could never be found again by the searches.
    if (TrimBlanks(section).empty() || TrimBlanks(key).empty()) {
        return false;
    }
    ProfileText file;
    ReadResult read = ReadProfileFile(path, file);
    if (read == ReadResult::Unreadable) {
        return false;
    }
    // Removing a key from a file that does not exist succeeds without creating it.
    if (read == ReadResult::Missing && !value) {
        return true;
    }
    std::u16string updated = UpdateProfileText(file.text, section, key, value);
    // Nothing is written when the text stays the same, such as when the key to remove is absent.
    if (read == ReadResult::Read && updated == file.text) {
        return true;
    }
    // A new file is written in the ANSI code page, as WritePrivateProfileStringW
    // does; a text that code page cannot hold turns an ANSI file into UTF-16LE
    // rather than losing characters.
    if (file.encoding == ProfileEncoding::Ansi) {
        for (char16_t c : updated) {
            if (c > 0xFF) {
                file.encoding = ProfileEncoding::Utf16Le;
                break;
            }
        }
    }
    std::string bytes = EncodeProfileText(updated, file.encoding);
    // A larger file would be refused by the next ReadProfileFile.
    if (bytes.size() > kMaxProfileFileSize) {
        return false;
    }

    // The new content is first written beside the target, so a failed write leaves the old file as
    // it was.
    std::u16string temporary(path);
    temporary += u".tmp";
    {
        // The inner block ends the handle's life before the finished file is moved into place.
        FileHandle out = CreateForWrite(temporary);
        if (!out) {
            return false;
        }
        if (!WriteBytes(out, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                       bytes.size()))) {
            out.Close();
            ReplaceProfileFile(temporary, u"");
            return false;
        }
    }
    return ReplaceProfileFile(temporary, path);
}

}  // namespace uledger
