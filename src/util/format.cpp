/*
 * Turns a printf-style format and a list of typed arguments into wide text. FormatText copies
 * plain text up to each '%', parses what follows into a Conversion, and draws arguments from one
 * shared ArgumentList: a '*' width first, then a '*' precision, then the value, so the caller's
 * order must match. Numbers become a prefix and digits, which AppendNumber joins and AppendPadded
 * sets to the width; text and characters go straight to AppendPadded. FormatArg converts the kind
 * it holds to the kind a conversion reads, so an integer given to %f prints as its value and not
 * as raw bits.
 */
#include "util/format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <span>
#include <string>

#include "util/text.h"

namespace uledger {

// Reals are cut toward zero and held to the 64-bit range, because casting a double that does not
// fit is undefined in C++. An unsigned value above the signed maximum keeps its bits and comes out
// negative.
std::int64_t FormatArg::AsSigned() const {
    switch (kind_) {
        case Kind::Signed:
            return signed_;
        case Kind::Unsigned:
            return static_cast<std::int64_t>(unsigned_);
        case Kind::Real:
            if (std::isnan(real_)) {
                return 0;
            }
            if (real_ <= -9223372036854775808.0) {
                return std::numeric_limits<std::int64_t>::min();
            }
            // This bound is 2^63, one more than the largest int64. The largest int64 itself has no
            // exact double, so the test has to be >= against the power of two.
            if (real_ >= 9223372036854775808.0) {
                return std::numeric_limits<std::int64_t>::max();
            }
            return static_cast<std::int64_t>(real_);
        case Kind::Text:
            break;
    }
    return 0;
}

// Signed values keep their two's complement bits, so -1 becomes 64 one bits. FormatInteger and
// TakeCount rely on this: they cut the result to the size they need and get the sign back from it.
std::uint64_t FormatArg::AsUnsigned() const {
    switch (kind_) {
        case Kind::Signed:
            return static_cast<std::uint64_t>(signed_);
        case Kind::Unsigned:
            return unsigned_;
        case Kind::Real:
            if (real_ >= 18446744073709551616.0) {
                return std::numeric_limits<std::uint64_t>::max();
            }
            if (real_ >= 0) {
                return static_cast<std::uint64_t>(real_);
            }
            // Negative reals and NaN arrive here, since NaN fails both comparisons above. Going
            // through AsSigned makes -2.5 the bits of -2 and NaN zero, where a direct cast of a
            // negative real would be undefined.
            return static_cast<std::uint64_t>(AsSigned());
        case Kind::Text:
            break;
    }
    return 0;
}

// Integers beyond 2^53 may be rounded to the nearest double.
double FormatArg::AsReal() const {
    switch (kind_) {
        case Kind::Signed:
            return static_cast<double>(signed_);
        case Kind::Unsigned:
            return static_cast<double>(unsigned_);
        case Kind::Real:
            return real_;
        case Kind::Text:
            break;
    }
    return 0;
}

namespace {

// Widths and precisions are held to this, so that no conversion asks for an
// absurd amount of memory.
constexpr int kMaxField = 1 << 16;

// Decides how many low bits of the argument FormatInteger keeps: 8 for Char, 16 for Short, 32 for
// Default and 64 for Wide.
enum class Size { Default, Char, Short, Wide };

// One parsed conversion. FormatText keeps width within 0..kMaxField and precision within
// -1..kMaxField, and the casts to size_t further down depend on neither being negative elsewhere.
struct Conversion {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool alternate = false;
    bool zero = false;
    int width = 0;
    int precision = -1;  // -1: none given
    Size size = Size::Default;
    char16_t type = 0;
};

// Hands out the arguments strictly in order. It holds only a view of the caller's list, so it must
// not outlive the FormatText call that made it.
class ArgumentList {
  public:
    explicit ArgumentList(std::span<const FormatArg> args) : args_(args) {}
    // The next argument, or nullptr when none is left.
    const FormatArg* Take() { return next_ < args_.size() ? &args_[next_++] : nullptr; }

  private:
    std::span<const FormatArg> args_;
    std::size_t next_ = 0;
};

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// Reads decimal digits at i, held to kMaxField.
int ReadCount(std::u16string_view format, std::size_t& i) {
    int value = 0;
    while (i < format.size() && IsDigit(format[i])) {
        // Clamping at each digit keeps the product small, at most 65536 * 10 + 9, so a long run of
        // digits cannot overflow. The digits past the limit are still consumed and do not leak
        // into the output.
        value = std::min(value * 10 + (format[i] - u'0'), kMaxField);
        ++i;
    }
    return value;
}

// An int argument taken by '*'.
int TakeCount(ArgumentList& args) {
    const FormatArg* arg = args.Take();
    if (arg == nullptr) {
        return 0;
    }
    // Keeps the low 32 bits and reads them as signed, so a negative count survives; the caller
    // gives it its meaning.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(arg->AsUnsigned()));
}

// Writes body into out, padded with spaces to the conversion's width.
void AppendPadded(std::u16string& out, std::u16string_view body, const Conversion& conv) {
    const std::size_t width = static_cast<std::size_t>(conv.width);
    // Width is a minimum: a longer body is written whole. The comparison comes first because the
    // unsigned subtraction would wrap.
    const std::size_t padding = body.size() < width ? width - body.size() : 0;
    if (!conv.left) {
        out.append(padding, u' ');
    }
    out.append(body);
    if (conv.left) {
        out.append(padding, u' ');
    }
}

// prefix (sign or 0x) and digits, with zeros between them up to the width when
// the conversion asks for them.
void AppendNumber(std::u16string& out, std::u16string_view prefix, std::u16string_view digits,
                  const Conversion& conv, bool zeroAllowed) {
    std::u16string body(prefix);
    // Zeros go after the prefix, so -5 with "%05d" becomes "-0005". The body then already fills
    // the width and AppendPadded adds no spaces. The '-' flag overrides '0'.
    if (conv.zero && !conv.left && zeroAllowed) {
        const std::size_t used = prefix.size() + digits.size();
        const std::size_t width = static_cast<std::size_t>(conv.width);
        if (used < width) {
            body.append(width - used, u'0');
        }
    }
    body.append(digits);
    AppendPadded(out, body, conv);
}

// Cuts the argument to its size, produces the digits in reverse, then adds the prefix. With "%hhd"
// the value 200 is kept as the byte 0xC8, read as -56, and printed as "-56"; "%hhu" prints 200.
void FormatInteger(std::u16string& out, const Conversion& conv, const FormatArg& arg) {
    const bool isSigned = conv.type == u'd' || conv.type == u'i';
    const std::uint64_t raw = arg.AsUnsigned();
    bool negative = false;
    std::uint64_t magnitude = 0;
    // The value as the C library reads an argument of the size given.
    std::int64_t signedValue = 0;
    switch (conv.size) {
        case Size::Wide:
            signedValue = static_cast<std::int64_t>(raw);
            magnitude = raw;
            break;
        case Size::Default:
            signedValue = static_cast<std::int32_t>(static_cast<std::uint32_t>(raw));
            magnitude = static_cast<std::uint32_t>(raw);
            break;
        case Size::Short:
            signedValue = static_cast<std::int16_t>(static_cast<std::uint16_t>(raw));
            magnitude = static_cast<std::uint16_t>(raw);
            break;
        case Size::Char:
            signedValue = static_cast<std::int8_t>(static_cast<std::uint8_t>(raw));
            magnitude = static_cast<std::uint8_t>(raw);
            break;
    }
    if (isSigned) {
        negative = signedValue < 0;
        // Negating in unsigned arithmetic also works for the smallest int64, whose magnitude of
        // 2^63 does not fit in a signed value.
        magnitude = negative ? 0 - static_cast<std::uint64_t>(signedValue)
                             : static_cast<std::uint64_t>(signedValue);
    }

    unsigned base = 10;
    const char16_t* digitSet = kLowerHexDigits;
    if (conv.type == u'x') {
        base = 16;
    } else if (conv.type == u'X') {
        base = 16;
        digitSet = kUpperHexDigits;
    } else if (conv.type == u'o') {
        base = 8;
    }
    std::u16string digits;
    // The lowest digit comes first and zero yields no digits at all; the minimum below supplies
    // its "0". With an explicit precision of 0, a zero value therefore prints no digits.
    for (std::uint64_t rest = magnitude; rest != 0; rest /= base) {
        digits += digitSet[rest % base];
    }
    const std::size_t minimum = conv.precision < 0 ? 1 : static_cast<std::size_t>(conv.precision);
    if (digits.size() < minimum) {
        digits.append(minimum - digits.size(), u'0');
    }
    // The digits are still reversed, so back() is the leading one. Octal 8 is held as "01", gains
    // a '0' and reads "010"; a leading zero supplied by the precision is not doubled.
    if (conv.alternate && conv.type == u'o' && (digits.empty() || digits.back() != u'0')) {
        digits += u'0';
    }
    std::reverse(digits.begin(), digits.end());

    std::u16string prefix;
    if (isSigned) {
        if (negative) {
            prefix = u"-";
        } else if (conv.plus) {
            prefix = u"+";
        } else if (conv.space) {
            prefix = u" ";
        }
    } else if (conv.alternate && magnitude != 0 && base == 16) {
        prefix = conv.type == u'X' ? u"0X" : u"0x";
    }
    // A given precision turns zero filling off, so "%08.3d" of 5 is five spaces and "005".
    AppendNumber(out, prefix, digits, conv, conv.precision < 0);
}

// Cuts an exponent to two digits where the C library writes three ("1e+005").
void ShortenExponent(std::string& text) {
    // For "1e+005" e is 1 and first is 3; one zero is erased, leaving "1e+05". "1e+100" stays, as
    // its exponent does not start with a zero. Text without an exponent is left alone.
    const std::size_t e = text.find_first_of("eE");
    if (e == std::string::npos || e + 1 >= text.size()) {
        return;
    }
    const std::size_t first = e + 2;  // after the exponent's sign
    while (text.size() > first + 2 && text[first] == '0') {
        text.erase(first, 1);
    }
}

void FormatReal(std::u16string& out, const Conversion& conv, double value) {
    const bool upper = conv.type == u'E' || conv.type == u'G';
    std::u16string sign;
    // signbit rather than value < 0, so that negative zero keeps its '-'.
    if (std::signbit(value)) {
        sign = u"-";
    } else if (conv.plus) {
        sign = u"+";
    } else if (conv.space) {
        sign = u" ";
    }
    if (!std::isfinite(value)) {
        // Spelt here: the C libraries of the two systems disagree on these.
        const char16_t* name =
            std::isnan(value) ? (upper ? u"NAN" : u"nan") : (upper ? u"INF" : u"inf");
        // Passing false for zeroAllowed pads with spaces even under the '0' flag, so "%06f" of
        // infinity does not become "000inf".
        AppendNumber(out, sign, name, conv, false);
        return;
    }
    // The sign and width are ours; the digits are the C library's.
    std::string format = "%";
    if (conv.alternate) {
        format += '#';
    }
    if (conv.precision >= 0) {
        format += '.';
        format += std::to_string(conv.precision);
    }
    // The narrowing is lossless: FormatText calls this only for e, E, f, g and G.
    format += static_cast<char>(conv.type);
    const double magnitude = std::fabs(value);
    std::string digits(64, '\0');
    int length = std::snprintf(digits.data(), digits.size(), format.c_str(), magnitude);
    if (length < 0) {
        return;
    }
    // snprintf returns the length it needed without the terminator, so a length equal to the
    // buffer size already means the text was cut. The second call has room for it all; "%f" of
    // 1e300 needs more than 300 characters.
    if (static_cast<std::size_t>(length) >= digits.size()) {
        digits.assign(static_cast<std::size_t>(length) + 1, '\0');
        length = std::snprintf(digits.data(), digits.size(), format.c_str(), magnitude);
        if (length < 0) {
            return;
        }
    }
    digits.resize(static_cast<std::size_t>(length));
    // Fixed notation has no exponent to shorten.
    if (conv.type != u'f') {
        ShortenExponent(digits);
    }
    std::u16string wide(digits.begin(), digits.end());
    AppendNumber(out, sign, wide, conv, true);
}

// Reads the length modifier at i; returns the size it gives.
Size ReadSize(std::u16string_view format, std::size_t& i) {
    auto at = [&](std::size_t k, char16_t c) { return k < format.size() && format[k] == c; };
    if (at(i, u'h')) {
        ++i;
        if (at(i, u'h')) {
            ++i;
            return Size::Char;
        }
        return Size::Short;
    }
    if (at(i, u'l')) {
        ++i;
        if (at(i, u'l')) {
            ++i;
            return Size::Wide;
        }
        return Size::Default;  // Windows' long has 32 bits
    }
    // I64 and I32 must be tried before the bare I, which would otherwise take only the letter and
    // leave the digits to be read as the conversion type.
    if (at(i, u'I')) {
        if (at(i + 1, u'6') && at(i + 2, u'4')) {
            i += 3;
            return Size::Wide;
        }
        if (at(i + 1, u'3') && at(i + 2, u'2')) {
            i += 3;
            return Size::Default;
        }
        ++i;
        return Size::Wide;  // size_t of a 64-bit program
    }
    if (at(i, u'z') || at(i, u'j') || at(i, u't') || at(i, u'L')) {
        ++i;
        return Size::Wide;
    }
    if (at(i, u'w')) {
        ++i;  // wide text: all text is wide here
    }
    return Size::Default;
}

}  // namespace

std::u16string FormatText(std::u16string_view format, std::initializer_list<FormatArg> args) {
    ArgumentList arguments(std::span<const FormatArg>(args.begin(), args.size()));
    // Room for the format and the texts, so that a short line is not moved
    // as it grows.
    std::size_t room = format.size();
    for (const FormatArg& arg : args) {
        room += arg.AsText().size();
    }
    std::u16string out;
    out.reserve(room);
    std::size_t i = 0;
    while (i < format.size()) {
        const std::size_t percent = format.find(u'%', i);
        if (percent == std::u16string_view::npos) {
            out.append(format.substr(i));
            break;
        }
        out.append(format.substr(i, percent - i));
        i = percent + 1;

        Conversion conv;
        // Flags may come in any order and may repeat. The default case clears flag and continues
        // without advancing i, so the character that ends the flags is left for the width.
        for (bool flag = true; flag && i < format.size();) {
            switch (format[i]) {
                case u'-':
                    conv.left = true;
                    break;
                case u'+':
                    conv.plus = true;
                    break;
                case u' ':
                    conv.space = true;
                    break;
                case u'#':
                    conv.alternate = true;
                    break;
                case u'0':
                    conv.zero = true;
                    break;
                default:
                    flag = false;
                    continue;
            }
            ++i;
        }
        if (i < format.size() && format[i] == u'*') {
            ++i;
            const int width = TakeCount(arguments);
            // A negative '*' width means left alignment in its absolute value: -8 acts like "%-8".
            // Widening to 64 bits first lets std::abs take the smallest int32.
            if (width < 0) {
                conv.left = true;
            }
            conv.width = static_cast<int>(
                std::min<std::int64_t>(std::abs(static_cast<std::int64_t>(width)), kMaxField));
        } else {
            conv.width = ReadCount(format, i);
        }
        if (i < format.size() && format[i] == u'.') {
            ++i;
            if (i < format.size() && format[i] == u'*') {
                ++i;
                const int precision = TakeCount(arguments);
                // A negative '*' precision counts as none given, unlike a '.' with no digits after
                // it, which ReadCount turns into 0.
                conv.precision = precision < 0 ? -1 : std::min(precision, kMaxField);
            } else {
                conv.precision = ReadCount(format, i);
            }
        }
        conv.size = ReadSize(format, i);
        if (i >= format.size()) {
            out.append(format.substr(percent));  // an unfinished conversion stays as it is
            break;
        }
        conv.type = format[i++];

        switch (conv.type) {
            case u'%':
                out += u'%';
                break;
            case u'd':
            case u'i':
            case u'u':
            case u'x':
            case u'X':
            case u'o':
                if (const FormatArg* arg = arguments.Take()) {
                    FormatInteger(out, conv, *arg);
                }
                break;
            case u'c':
                if (const FormatArg* arg = arguments.Take()) {
                    // Takes the low 16 bits as one UTF-16 code unit.
                    const char16_t character = static_cast<char16_t>(arg->AsUnsigned());
                    AppendPadded(out, std::u16string_view(&character, 1), conv);
                }
                break;
            case u's':
                // The argument is consumed whatever its kind, which keeps later conversions in
                // step. One that is not text writes nothing, not even padding.
                if (const FormatArg* arg = arguments.Take();
                    arg != nullptr && arg->GetKind() == FormatArg::Kind::Text) {
                    std::u16string_view text = arg->AsText();
                    // Precision is the most characters taken from the text: "%.3s" of "ledger"
                    // writes "led".
                    if (conv.precision >= 0) {
                        text = text.substr(0, static_cast<std::size_t>(conv.precision));
                    }
                    AppendPadded(out, text, conv);
                }
                break;
            case u'e':
            case u'E':
            case u'f':
            case u'g':
            case u'G':
                if (const FormatArg* arg = arguments.Take()) {
                    FormatReal(out, conv, arg->AsReal());
                }
                break;
            default:
                // An unknown conversion is copied as written, from its '%' to the type character.
                // It takes no value, though a '*' in it has already used up its argument.
                out.append(format.substr(percent, i - percent));
                break;
        }
    }
    return out;
}

}  // namespace uledger
