// Our own private-profile file reader and writer, with the rules of the
// Windows profile functions: sections and keys match ignoring case, blanks
// around keys and values are dropped, one pair of quotes (" or ') around a
// value is removed on reading, the first of duplicate keys wins. Files in
// UTF-16LE with a byte order mark, UTF-8 (with or without one) and the ANSI
// code page (here: Latin-1) are read; a written file keeps its encoding, except
// that an ANSI file becomes UTF-16LE when Latin-1 cannot hold its text. A new
// file is ANSI, as with WritePrivateProfileStringW.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace uledger {

// Files larger than this are treated as unreadable (defaults are read, writes
// fail), so a stray huge file cannot exhaust memory.
inline constexpr std::uint64_t kMaxProfileFileSize = 16u * 1024 * 1024;

enum class ProfileEncoding { Ansi, Utf8, Utf8WithBom, Utf16Le };

// The text of a profile file and the encoding it came in.
struct ProfileText {
    std::u16string text;
    ProfileEncoding encoding = ProfileEncoding::Ansi;
};

// Decodes a profile file's bytes: UTF-16LE after FF FE, UTF-8 after EF BB BF
// or when the bytes are well-formed UTF-8 holding a non-ASCII character,
// otherwise ANSI (Latin-1).
ProfileText DecodeProfileBytes(std::span<const std::uint8_t> bytes);
// The bytes of text in encoding (with its byte order mark, when it has one).
// Characters that Latin-1 cannot hold become '?'.
std::string EncodeProfileText(std::u16string_view text, ProfileEncoding encoding);

// Finds key in section of the text: the value (blanks trimmed, one pair of
// quotes removed); nothing when the key is absent or has no '='. The first
// section of that name counts.
std::optional<std::u16string> FindProfileValue(std::u16string_view text,
                                               std::u16string_view section,
                                               std::u16string_view key);
// The text with key set to value (or removed when value is empty): replaced
// where it stands (keeping the stored key's spelling), else added after the
// section's last entry, else in a new section at the end. Other lines stay as
// they were; new lines end in CR LF.
std::u16string UpdateProfileText(std::u16string_view text, std::u16string_view section,
                                 std::u16string_view key, std::optional<std::u16string_view> value);
// Leading blanks, an optional sign, decimal digits up to the first other
// character; 0 without digits. Wraps as a 32-bit number.
int ParseProfileInt(std::u16string_view value);

// The profile functions on files.
std::u16string ProfileFileGetString(std::u16string_view section, std::u16string_view key,
                                    std::u16string_view fallback, std::size_t size,
                                    std::u16string_view path);
int ProfileFileGetInt(std::u16string_view section, std::u16string_view key, int fallback,
                      std::u16string_view path);
bool ProfileFileWriteString(std::u16string_view section, std::u16string_view key,
                            std::optional<std::u16string_view> value, std::u16string_view path);

// Of each system (posix/profile.cpp, win32/profile.cpp): replaces target by
// the written file temporary, failing (and leaving target as it was) when
// target is read-only; the temporary file is removed either way (an empty
// target only removes it).
bool ReplaceProfileFile(std::u16string_view temporary, std::u16string_view target);

}  // namespace uledger
