// printf-style formatting of wide text, with the C library's rules for the
// conversions the program uses: d i u x X o c s % e f g, flags "-+ #0", width,
// precision (also '*'), and the length modifiers h l ll I64 z j (32-bit
// integers unless ll, I64, z or j says 64). %s and %c take wide text.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

namespace uledger {

class FormatArg {
  public:
    enum class Kind { Signed, Unsigned, Real, Text };

    template <typename T>
    requires std::is_integral_v<T> FormatArg(T value) {  // NOLINT(google-explicit-constructor)
        if constexpr (std::is_signed_v<T>) {
            kind_ = Kind::Signed;
            signed_ = value;
        } else {
            kind_ = Kind::Unsigned;
            unsigned_ = value;
        }
    }
    FormatArg(double value) : kind_(Kind::Real), real_(value) {}               // NOLINT
    FormatArg(std::u16string_view text) : kind_(Kind::Text), text_(text) {}    // NOLINT
    FormatArg(const std::u16string& text) : kind_(Kind::Text), text_(text) {}  // NOLINT
    FormatArg(const char16_t* text)                                            // NOLINT
        : kind_(Kind::Text),
          text_(text ? std::u16string_view(text) : std::u16string_view(u"(null)")) {}

    Kind GetKind() const { return kind_; }
    // The value as the conversion reads it (a text reads as 0).
    std::int64_t AsSigned() const;
    std::uint64_t AsUnsigned() const;
    double AsReal() const;
    std::u16string_view AsText() const { return text_; }

  private:
    Kind kind_ = Kind::Signed;
    std::int64_t signed_ = 0;
    std::uint64_t unsigned_ = 0;
    double real_ = 0;
    std::u16string_view text_;
};

// Formats with the arguments in order; a conversion without an argument
// writes nothing for it.
std::u16string FormatText(std::u16string_view format, std::initializer_list<FormatArg> args);

template <typename... Args>
std::u16string Format(std::u16string_view format, const Args&... args) {
    return FormatText(format, {FormatArg(args)...});
}

}  // namespace uledger
