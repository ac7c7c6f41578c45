#include "util/utf.h"

#include <bit>
#include <cstdint>

namespace uledger {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void AppendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 | (c >> 10));
        out += static_cast<char16_t>(0xDC00 | (c & 0x3FF));
    }
}

constexpr bool IsHighSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
constexpr bool IsLowSurrogate(char32_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

}  // namespace

std::string ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            c = kReplacement;
        }
        AppendUtf8(out, c);
    }
    return out;
}

namespace {

// Decodes the sequence that starts at i: true with c and i past it when it is
// well formed; otherwise false with i past its maximal subpart (a sequence
// that starts well and breaks off ends before the byte that broke it).
bool DecodeUtf8(std::string_view text, std::size_t& i, char32_t& c) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    ++i;
    if (lead < 0x80) {
        c = lead;
        return true;
    }
    std::size_t needed = 0;
    // The range the second byte must lie in; later bytes are 80..BF.
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        needed = 1;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        needed = 2;
        c = lead & 0x0F;
        if (lead == 0xE0) {
            low = 0xA0;  // no overlong forms
        } else if (lead == 0xED) {
            high = 0x9F;  // no surrogates
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        needed = 3;
        c = lead & 0x07;
        if (lead == 0xF0) {
            low = 0x90;  // no overlong forms
        } else if (lead == 0xF4) {
            high = 0x8F;  // nothing beyond U+10FFFF
        }
    } else {
        return false;
    }
    for (std::size_t k = 0; k < needed; ++k) {
        if (i >= text.size()) {
            return false;
        }
        const auto next = static_cast<std::uint8_t>(text[i]);
        if (next < low || next > high) {
            return false;
        }
        c = (c << 6) | (next & 0x3F);
        ++i;
        low = 0x80;
        high = 0xBF;
    }
    return true;
}

// A byte that is not part of well-formed UTF-8 in a file name stands for
// itself as a lone low surrogate, U+DC80 to U+DCFF.
constexpr char16_t kEscapedByteBase = 0xDC00;

}  // namespace

// Ill-formed input is replaced one maximal subpart at a time (the practice
// the Unicode Standard recommends): a sequence that starts well and breaks off
// gives one U+FFFD, and the byte that broke it is read afresh.
std::u16string FromUtf8(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t c = 0;
        AppendUtf16(out, DecodeUtf8(text, i, c) ? c : kReplacement);
    }
    return out;
}

std::u16string FromFileName(std::string_view name) {
    std::u16string out;
    out.reserve(name.size());
    std::size_t i = 0;
    while (i < name.size()) {
        const std::size_t start = i;
        char32_t c = 0;
        if (DecodeUtf8(name, i, c)) {
            AppendUtf16(out, c);
        } else {
            // Byte by byte, so that the name comes back whole.
            out += static_cast<char16_t>(kEscapedByteBase | static_cast<std::uint8_t>(name[start]));
            i = start + 1;
        }
    }
    return out;
}

std::string ToFileName(std::u16string_view name) {
    std::string out;
    out.reserve(name.size());
    std::size_t from = 0;
    for (std::size_t i = 0; i <= name.size(); ++i) {
        const bool escaped = i < name.size() && name[i] >= kEscapedByteBase + 0x80 &&
                             name[i] <= kEscapedByteBase + 0xFF &&
                             (i == 0 || !IsHighSurrogate(name[i - 1]));
        if (i == name.size() || escaped) {
            out += ToUtf8(name.substr(from, i - from));
            if (escaped) {
                out += static_cast<char>(name[i] & 0xFF);
            }
            from = i + 1;
        }
    }
    return out;
}

void AppendUtf16Le(std::vector<std::uint8_t>& bytes, std::u16string_view text) {
    if constexpr (std::endian::native == std::endian::little) {
        // The text's own bytes are its UTF-16LE form: copied as they are,
        // not cleared first and written a byte at a time.
        const auto* units = reinterpret_cast<const std::uint8_t*>(text.data());
        bytes.insert(bytes.end(), units, units + text.size() * sizeof(char16_t));
    } else {
        const std::size_t start = bytes.size();
        bytes.resize(start + 2 * text.size());
        std::uint8_t* out = bytes.data() + start;
        for (const char16_t unit : text) {
            *out++ = static_cast<std::uint8_t>(unit & 0xFF);
            *out++ = static_cast<std::uint8_t>(unit >> 8);
        }
    }
}

}  // namespace uledger
