/*
 * Checks a printf-style formatter that produces UTF-16 text, called through Format with separate
 * arguments or FormatText with a list of FormatArg values. Tables and single cases fix the results
 * for integers, text and reals, and a sweep compares integer conversions with the C library's
 * snprintf. Unlike C, the formatter knows the kind of each argument, so missing, surplus and
 * mismatched arguments have defined results, which are tested too. The last test reads FormatArg
 * directly, to pin the wrapping, cutting and clamping of values apart from any format string.
 */
#include "util/format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>

#include "util/text.h"

namespace uledger {
namespace {

// Makes UTF-16 text printable in failure messages. Code units outside ASCII become '?', so the
// result is not fit for comparing texts.
std::string Narrow(std::u16string_view text) {
    std::string narrow;
    for (char16_t c : text) {
        narrow += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return narrow;
}

TEST(FormatTest, FormatsTheProgramsOwnFormats) {
    EXPECT_EQ(Format(u"0x%8.8x", 0x133u), u"0x00000133");
    EXPECT_EQ(Format(u"%2.2X", 10), u"0A");
    // The width pads the name to 18 characters, here with 14 spaces, so the colons of successive
    // lines align.
    EXPECT_EQ(Format(u"%-18s: %s\r\n", u"Name", u"v"), u"Name              : v\r\n");
    EXPECT_EQ(Format(u"%d Days + ", 3), u"3 Days + ");
    // The argument's 32 bits are reread as signed, so all ones print as -1 and not as 4294967295.
    EXPECT_EQ(Format(u"%d", 0xFFFFFFFFu), u"-1");
    EXPECT_EQ(Format(u"%I64d", std::int64_t{-5000000000}), u"-5000000000");
    EXPECT_EQ(Format(u"%s", std::u16string(u"owned")), u"owned");
    EXPECT_EQ(Format(u"%s", std::u16string_view(u"view")), u"view");
    EXPECT_EQ(Format(u"no conversions %%"), u"no conversions %");
    EXPECT_EQ(Format(u""), u"");
}

TEST(FormatTest, IntegerSizes) {
    struct Case {
        std::u16string_view format;
        // Wraps each argument with its own kind, so that one table can mix int, 64-bit, character
        // and bool values.
        FormatArg arg;
        std::u16string_view expected;
    };
    // The modifier, not the argument's type, sets how many bits are printed. 0x100000005 under %d
    // keeps only the low 32 bits, 5, and 0x18000 under %hd keeps 0x8000, which is -32768. In the
    // other direction -1 under %I64u is sign-extended first and so prints 2^64 - 1.
    const Case cases[] = {
        // Without a 64-bit modifier only the low 32 bits count.
        {u"%d", std::int64_t{0x100000005}, u"5"},
        {u"%u", -1, u"4294967295"},
        {u"%x", -1, u"ffffffff"},
        {u"%X", std::uint64_t{0xABCDEF0123456789}, u"23456789"},
        {u"%o", -1, u"37777777777"},
        {u"%i", std::numeric_limits<std::int32_t>::min(), u"-2147483648"},
        // l is 32 bits, as Windows' long is.
        {u"%ld", std::int64_t{0x1FFFFFFFF}, u"-1"},
        {u"%lu", std::uint64_t{0x1FFFFFFFF}, u"4294967295"},
        {u"%lx", std::int64_t{-1}, u"ffffffff"},
        // 64-bit modifiers.
        {u"%lld", std::int64_t{-5000000000}, u"-5000000000"},
        {u"%llu", std::uint64_t{18446744073709551615u}, u"18446744073709551615"},
        {u"%I64u", -1, u"18446744073709551615"},
        {u"%I64X", std::uint64_t{0xABCDEF0123456789}, u"ABCDEF0123456789"},
        {u"%zu", std::size_t{5000000000}, u"5000000000"},
        {u"%jd", std::numeric_limits<std::int64_t>::min(), u"-9223372036854775808"},
        {u"%I32d", std::int64_t{0x1FFFFFFFF}, u"-1"},
        // h truncates to 16 bits, hh to 8.
        {u"%hd", 0x18000, u"-32768"},
        {u"%hu", -1, u"65535"},
        {u"%hx", 0x12345, u"2345"},
        {u"%hhd", 0x1FF, u"-1"},
        {u"%hhu", 0x1FF, u"255"},
        // A character argument is a number too.
        {u"%d", u'A', u"65"},
        {u"%d", true, u"1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.format));
        EXPECT_EQ(FormatText(c.format, {c.arg}), c.expected);
    }
}

// Where the Windows C library departs from ISO C, and this formatter does not:
// it writes the ' ' flag's space before %u, and nothing for %#.0o of 0.
bool CLibraryDeparts(std::string_view flags, std::string_view precision, char conversion,
                     long long value) {
#ifdef _WIN32
    // ISO C gives the space flag a meaning for signed conversions only, so the two outputs cannot
    // be compared here.
    if (conversion == 'u' && flags.find(' ') != std::string_view::npos) {
        return true;
    }
    // Both spellings mean precision zero. ISO C has '#' force a leading zero digit for octal, so
    // the expected text there is "0"; FlagsWidthAndPrecision checks that case on every platform.
    return conversion == 'o' && value == 0 && flags.find('#') != std::string_view::npos &&
           (precision == "." || precision == ".0");
#else
    // The casts mark the parameters as used, since this branch needs none of them.
    static_cast<void>(flags);
    static_cast<void>(precision);
    static_cast<void>(conversion);
    static_cast<void>(value);
    return false;
#endif
}

// The flags, width and precision of integer conversions, checked against the
// C library's own snprintf on int and long long arguments.
TEST(FormatTest, IntegerConversionsMatchTheCLibrary) {
    // The pairs test which flag wins: '-' cancels '0', and '+' overrides the space. The order
    // within a pair must not matter, hence "0+" beside "+ " and "#0".
    const char* const flagSets[] = {"", "-", "+", " ", "#", "0", "-0", "+ ", "#0", "-#", "0+"};
    const char* const widths[] = {"", "1", "6", "12"};
    // An empty entry means no precision, while "." means precision zero, under which the value 0
    // has no digits at all.
    const char* const precisions[] = {"", ".", ".0", ".3", ".10"};
    const char conversions[] = {'d', 'i', 'u', 'x', 'X', 'o'};
    // The last three values do not fit an int and so exercise the cut to 32 bits. The smallest int
    // is written as a subtraction because the literal 0x80000000 is unsigned and would stay
    // positive when negated.
    const long long values[] = {
        0, 1, -1, 42, -42, 0x7FFFFFFF, -0x7FFFFFFF - 1, 0xDEADBEEF, 0x123456789AB, -0x123456789AB};
    int checked = 0;
    for (const char* flags : flagSets) {
        for (const char* width : widths) {
            for (const char* precision : precisions) {
                for (char conversion : conversions) {
                    for (long long value : values) {
                        if (CLibraryDeparts(flags, precision, conversion, value)) {
                            continue;
                        }
                        for (bool wide : {false, true}) {
                            // Builds, for example, "[%-6.3lld]" from "-", "6", ".3", the wide form
                            // and 'd'. The brackets make leading and trailing padding visible in
                            // the compared text.
                            std::string narrow = std::string("[%") + flags + width + precision;
                            narrow += wide ? "ll" : "";
                            narrow += conversion;
                            narrow += ']';
                            // Ample room: the widest field is 12, and a 64-bit octal number has at
                            // most 22 digits besides its prefix and the brackets.
                            char expected[128];
                            if (wide) {
                                std::snprintf(expected, sizeof expected, narrow.c_str(), value);
                            } else {
                                // Without "ll" snprintf reads an int, so passing a long long would
                                // be undefined. Format gets the uncut value in both passes and
                                // must drop the upper bits itself: 0x123456789AB has to print as
                                // 0x456789AB does.
                                std::snprintf(expected, sizeof expected, narrow.c_str(),
                                              static_cast<int>(value));
                            }
                            const std::u16string format = WidenAscii(narrow);
                            EXPECT_EQ(Format(format, value), WidenAscii(expected))
                                << narrow << " with " << value;
                            ++checked;
                        }
                    }
                }
            }
        }
    }
    // Guards against a sweep that passes because it skipped nearly everything. The tables give 11
    // * 4 * 5 * 6 * 10 * 2 = 26,400 combinations, less the few that CLibraryDeparts excludes.
    EXPECT_GT(checked, 10000);
}

TEST(FormatTest, FlagsWidthAndPrecision) {
    EXPECT_EQ(Format(u"[%5d]", 42), u"[   42]");
    EXPECT_EQ(Format(u"[%-5d]", 42), u"[42   ]");
    // Zeros go between the sign and the digits, and the sign counts toward the width of 5.
    EXPECT_EQ(Format(u"[%05d]", -42), u"[-0042]");
    EXPECT_EQ(Format(u"[%+d]", 42), u"[+42]");
    EXPECT_EQ(Format(u"[% d]", 42), u"[ 42]");
    EXPECT_EQ(Format(u"[%+d]", 0), u"[+0]");
    EXPECT_EQ(Format(u"[%+ d]", 42), u"[+42]");
    // Signs are for signed conversions only.
    EXPECT_EQ(Format(u"[% u|%+u|% x]", 5, 5, 5), u"[5|5|5]");
    EXPECT_EQ(Format(u"[%#x]", 255), u"[0xff]");
    EXPECT_EQ(Format(u"[%#X]", 255), u"[0XFF]");
    // Zero gets no 0x prefix, even with '#'.
    EXPECT_EQ(Format(u"[%#x]", 0), u"[0]");
    EXPECT_EQ(Format(u"[%#o]", 8), u"[010]");
    EXPECT_EQ(Format(u"[%#.0o]", 0), u"[0]");
    EXPECT_EQ(Format(u"[%.0d]", 0), u"[]");
    EXPECT_EQ(Format(u"[%08.3d]", 5), u"[     005]");  // precision overrides '0'
    // The prefix is part of the width: 2 characters of 0x leave 8 of the 10 for digits.
    EXPECT_EQ(Format(u"[%#010x]", 255), u"[0x000000ff]");
}

TEST(FormatTest, StarTakesWidthAndPrecisionFromArguments) {
    EXPECT_EQ(Format(u"[%*d]", 5, 42), u"[   42]");
    EXPECT_EQ(Format(u"[%*d]", -5, 42), u"[42   ]");  // negative width: left-justified
    EXPECT_EQ(Format(u"[%.*d]", 4, 42), u"[0042]");
    EXPECT_EQ(Format(u"[%.*d]", -1, 42), u"[42]");  // negative precision: none
    // Arguments are taken in the order width, precision, value: 6 and 2 cut the text to "ab" and
    // put four spaces before it.
    EXPECT_EQ(Format(u"[%*.*s]", 6, 2, u"abcdef"), u"[    ab]");
    EXPECT_EQ(Format(u"[%-*s|]", 4, u"a"), u"[a   |]");
    EXPECT_EQ(Format(u"[%0*x]", 4, 10), u"[000a]");
}

TEST(FormatTest, TextAndCharacters) {
    EXPECT_EQ(Format(u"[%s]", u""), u"[]");
    // For text the precision is an upper limit on the length, whereas for integers it is a minimum
    // number of digits. The next case shows that it never lengthens the text.
    EXPECT_EQ(Format(u"[%.3s]", u"abcdef"), u"[abc]");
    EXPECT_EQ(Format(u"[%.10s]", u"abc"), u"[abc]");
    EXPECT_EQ(Format(u"[%.0s]", u"abc"), u"[]");
    EXPECT_EQ(Format(u"[%5s]", u"ab"), u"[   ab]");
    EXPECT_EQ(Format(u"[%-5s]", u"ab"), u"[ab   ]");
    EXPECT_EQ(Format(u"[%1s]", u"abc"), u"[abc]");
    // Width counts UTF-16 code units: a pair takes two.
    EXPECT_EQ(Format(u"[%4s]", u"\U0001F600"), u"[  \U0001F600]");
    EXPECT_EQ(Format(u"[%3s]", u"\u00E9"), u"[  \u00E9]");
    // The cast gives the null pointer a text type, since a bare nullptr has a type of its own. The
    // null is printed as a marker and not read through.
    EXPECT_EQ(Format(u"[%s]", static_cast<const char16_t*>(nullptr)), u"[(null)]");
    // Text with characters that look like conversions is copied as it is.
    EXPECT_EQ(Format(u"%s", u"%d%s"), u"%d%s");

    EXPECT_EQ(Format(u"[%c]", u'x'), u"[x]");
    // An integer argument is taken as a character code.
    EXPECT_EQ(Format(u"[%c]", 0x263A), u"[\u263A]");
    EXPECT_EQ(Format(u"[%3c]", u'x'), u"[  x]");
    EXPECT_EQ(Format(u"[%-3c]", 'x'), u"[x  ]");
    EXPECT_EQ(Format(u"%c%c", u'o', u'k'), u"ok");
}

TEST(FormatTest, MismatchedAndMissingArguments) {
    // A conversion with no argument left writes nothing, not even padding.
    EXPECT_EQ(Format(u"a%db%5sc"), u"abc");
    // Literal text after the last argument is still written; only the conversion itself vanishes.
    EXPECT_EQ(Format(u"%d-%d", 1), u"1-");
    // '*' without its argument: then the conversion has none either.
    EXPECT_EQ(Format(u"[%*d]"), u"[]");
    // The star uses up the only argument, 5, which leaves nothing for %d to print.
    EXPECT_EQ(Format(u"[%*d]", 5), u"[]");
    // Text read as a number reads 0.
    EXPECT_EQ(Format(u"[%d %x %3u]", u"12", u"ab", u"x"), u"[0 0   0]");
    // The text still counts as the width argument and reads as width 0, so 7 remains for the
    // number.
    EXPECT_EQ(Format(u"[%*d]", u"x", 7), u"[7]");
    // A number read as %s writes nothing.
    EXPECT_EQ(Format(u"[%5s]", 42), u"[]");
    // Surplus arguments are ignored.
    EXPECT_EQ(Format(u"%d", 1, 2, 3), u"1");
    // A real read as an integer is cut toward zero.
    EXPECT_EQ(Format(u"%d", -2.9), u"-2");
}

TEST(FormatTest, UnknownAndUnfinishedConversionsStay) {
    EXPECT_EQ(Format(u"[%k]", 1), u"[%k]");
    // Copying the unknown conversion without using the argument keeps later ones aligned: %d still
    // gets 1.
    EXPECT_EQ(Format(u"[%-5k] %d", 1), u"[%-5k] 1");  // consumes no argument
    EXPECT_EQ(Format(u"50%"), u"50%");
    // A format that ends inside a conversion is written out from the percent sign on, flags
    // included.
    EXPECT_EQ(Format(u"50%-0", 1), u"50%-0");
    EXPECT_EQ(Format(u"%ll", 1), u"%ll");
    // A width before the second percent sign is accepted but adds no padding.
    EXPECT_EQ(Format(u"%5%"), u"%");
    EXPECT_EQ(Format(u"%%d", 1), u"%d");
}

TEST(FormatTest, HugeWidthIsBounded) {
    // The width has twelve digits, more than a 32-bit int can hold, so it has to be limited while
    // it is parsed. The result may be shortened padding but must still end with the number.
    const std::u16string text = Format(u"%999999999999d", 1);
    EXPECT_FALSE(text.empty());
    EXPECT_LE(text.size(), 1u << 20);
    EXPECT_EQ(text.back(), u'1');
    // A negative width means left-justified with its absolute value, and the smallest int has no
    // positive counterpart, so plain negation in int would overflow.
    EXPECT_LE(Format(u"%*d", std::numeric_limits<int>::min(), 1).size(), 1u << 20);
    EXPECT_LE(Format(u"%.*f", 2000000000, 1.0).size(), 1u << 20);
}

TEST(FormatTest, RealNumbers) {
    struct Case {
        std::u16string_view format;
        double value;
        std::u16string_view expected;
    };
    // The %g rows sit at the switch between notations. With the default precision of 6, 100000 has
    // exponent 5 and stays fixed, 1000000 has exponent 6 and turns to 1e+06, and 0.0001 with
    // exponent -4 is the smallest power of ten still written fixed.
    const Case cases[] = {
        {u"%f", 1.5, u"1.500000"},
        {u"%.2f", 3.14159, u"3.14"},
        {u"%.0f", 2.75, u"3"},
        {u"%#.0f", 3.0, u"3."},
        {u"%8.3f", -1.25, u"  -1.250"},
        {u"%-8.1f|", 1.24, u"1.2     |"},
        {u"%08.2f", -3.5, u"-0003.50"},
        {u"%+.1f", 2.0, u"+2.0"},
        {u"%.1f", -0.0, u"-0.0"},
        {u"%e", 12345.678, u"1.234568e+04"},
        {u"%.2E", 0.000123, u"1.23E-04"},
        {u"%e", 1e100, u"1.000000e+100"},
        {u"%e", 1e-300, u"1.000000e-300"},
        {u"%.0e", 5e5, u"5e+05"},
        {u"%012.3e", -1234.6, u"-001.235e+03"},
        {u"%g", 100000.0, u"100000"},
        {u"%g", 1000000.0, u"1e+06"},
        {u"%G", 1e-10, u"1E-10"},
        {u"%g", 0.0001, u"0.0001"},
        {u"%.3g", 3.14159, u"3.14"},
        {u"%#g", 1.0, u"1.00000"},
        {u"%10.4g|", 2.5, u"       2.5|"},
        {u"%f", 1e20, u"100000000000000000000.000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.format));
        EXPECT_EQ(Format(c.format, c.value), c.expected);
    }
    EXPECT_EQ(Format(u"% .1f", 2.0), u" 2.0");
    // A float is accepted as a real, and the integer after it is read from its own argument.
    EXPECT_EQ(Format(u"%.1f %d", 0.5f, 7), u"0.5 7");
}

TEST(FormatTest, RealNumbersFromIntegersAndSpecialValues) {
    // Integers are converted by value here; in C this mismatch would be undefined.
    EXPECT_EQ(Format(u"%.1f", 3), u"3.0");
    EXPECT_EQ(Format(u"%.1f", std::uint64_t{10}), u"10.0");
    EXPECT_EQ(Format(u"%.1f", u"text"), u"0.0");

    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(Format(u"%f", inf), u"inf");
    // The case of the conversion letter also selects the case of inf and nan.
    EXPECT_EQ(Format(u"%E", -inf), u"-INF");
    EXPECT_EQ(Format(u"%+g", inf), u"+inf");
    EXPECT_EQ(Format(u"[%6f]", inf), u"[   inf]");
    EXPECT_EQ(Format(u"[%06f]", -inf), u"[  -inf]");  // no zeros before inf
    EXPECT_EQ(Format(u"[%-5f]", nan), u"[nan  ]");
    EXPECT_EQ(Format(u"%G", nan), u"NAN");
}

TEST(FormatArgTest, ReadsValuesAsTheConversionsDo) {
    EXPECT_EQ(FormatArg(-1).AsUnsigned(), std::numeric_limits<std::uint64_t>::max());
    // 2^63 does not fit the signed type, so the same 64 bits are reread and give the minimum.
    // Integers wrap in this way, while reals out of range are clamped to the nearest limit.
    EXPECT_EQ(FormatArg(std::uint64_t{1} << 63).AsSigned(),
              std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(FormatArg(u"12").AsSigned(), 0);
    EXPECT_EQ(FormatArg(u"12").AsUnsigned(), 0u);
    EXPECT_EQ(FormatArg(u"12").AsReal(), 0.0);
    EXPECT_EQ(FormatArg(2.9).AsSigned(), 2);
    EXPECT_EQ(FormatArg(-2.9).AsSigned(), -2);
    // The limit has to be applied before the cast, because converting a double that is out of
    // range to an integer is undefined in C++.
    EXPECT_EQ(FormatArg(1e300).AsSigned(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(FormatArg(-1e300).AsSigned(), std::numeric_limits<std::int64_t>::min());
    // NaN compares false with both limits, so clamping alone would not catch it; it reads as 0.
    EXPECT_EQ(FormatArg(std::nan("")).AsSigned(), 0);
    EXPECT_EQ(FormatArg(1e300).AsUnsigned(), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(FormatArg(7).AsReal(), 7.0);
    // Signedness comes from the C++ type and not from the value: the same 7 is Signed as an int
    // and Unsigned with the u suffix.
    EXPECT_EQ(FormatArg(7).GetKind(), FormatArg::Kind::Signed);
    EXPECT_EQ(FormatArg(7u).GetKind(), FormatArg::Kind::Unsigned);
    EXPECT_EQ(FormatArg(u"x").GetKind(), FormatArg::Kind::Text);
    EXPECT_EQ(FormatArg(1.0).GetKind(), FormatArg::Kind::Real);
}

}  // namespace
}  // namespace uledger
