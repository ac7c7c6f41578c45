// The ANSI code page of a Linux system: the character set of the locale the
// environment names (LC_ALL, LC_CTYPE, LANG), UTF-8 in practice. It is read on
// every call, so the program needs no global locale of its own.
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cstdint>
#include <string>

#include "platform/ansi_text.h"

namespace uledger {
namespace {

constexpr char kUnconvertible = '?';
constexpr const char* kAsciiCharset = "ANSI_X3.4-1968";
constexpr char32_t kNoCodePoint = 0xFFFFFFFF;

std::string EnvironmentCharset() {
    locale_t locale = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr)) {
        // A locale that is not installed: the C locale's character set.
        return kAsciiCharset;
    }
    std::string charset = ::nl_langinfo_l(CODESET, locale);
    ::freelocale(locale);
    return charset;
}

// The code point at position, which moves past it; kNoCodePoint for a
// surrogate without its partner.
char32_t NextCodePoint(std::u16string_view text, std::size_t& position) {
    const char16_t unit = text[position++];
    if (unit < 0xD800 || unit > 0xDFFF) {
        return unit;
    }
    if (unit <= 0xDBFF && position < text.size() && text[position] >= 0xDC00 &&
        text[position] <= 0xDFFF) {
        const char16_t low = text[position++];
        return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (low - 0xDC00);
    }
    return kNoCodePoint;
}

class Converter {
  public:
    explicit Converter(const std::string& charset) {
        descriptor_ = ::iconv_open(charset.c_str(), "UTF-32LE");
        if (!IsOpen()) {
            // A character set iconv does not know: plain ASCII rather than nothing.
            descriptor_ = ::iconv_open(kAsciiCharset, "UTF-32LE");
        }
    }
    ~Converter() {
        if (IsOpen()) {
            ::iconv_close(descriptor_);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool IsOpen() const { return descriptor_ != reinterpret_cast<iconv_t>(-1); }

    // Appends one code point in the target character set; false when the set
    // lacks it.
    bool Append(char32_t codePoint, std::string& out) {
        char input[4];
        for (int i = 0; i < 4; ++i) {
            input[i] = static_cast<char>((codePoint >> (8 * i)) & 0xFF);
        }
        char* in = input;
        std::size_t inLeft = sizeof(input);
        return Convert(&in, &inLeft, out);
    }

    // Appends what a stateful character set needs to return to its initial state.
    void Finish(std::string& out) { Convert(nullptr, nullptr, out); }

  private:
    bool Convert(char** in, std::size_t* inLeft, std::string& out) {
        char buffer[32];
        char* next = buffer;
        std::size_t outLeft = sizeof(buffer);
        if (::iconv(descriptor_, in, inLeft, &next, &outLeft) == static_cast<std::size_t>(-1)) {
            return false;
        }
        out.append(buffer, next);
        return true;
    }

    iconv_t descriptor_ = reinterpret_cast<iconv_t>(-1);
};

}  // namespace

std::string ToAnsiCodePage(std::u16string_view text) {
    std::string out;
    if (text.empty()) {
        return out;
    }
    Converter converter(EnvironmentCharset());
    if (!converter.IsOpen()) {
        return out;
    }
    out.reserve(text.size());
    std::size_t position = 0;
    while (position < text.size()) {
        const char32_t codePoint = NextCodePoint(text, position);
        if (codePoint == kNoCodePoint || !converter.Append(codePoint, out)) {
            out += kUnconvertible;
        }
    }
    converter.Finish(out);
    return out;
}

}  // namespace uledger
