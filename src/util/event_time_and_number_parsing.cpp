// ParseEventTime and ParseLenientDecimal: the numbers of event XML, read as
// leniently as the fields of rendered events need. The event time has a
// shortcut for the form rendered events give it, which must give what the
// general reading gives (tests compare the two). The XML reader's event
// reader (eventlog/) and the classic view of .evtx files (engine/) read the
// fields of an event with them.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <system_error>

#include "util/event_xml_text.h"
#include "util/filetime.h"
#include "util/text.h"

namespace uledger {

namespace {

constexpr bool IsDecimalDigit(char16_t ch) {
    return ch >= u'0' && ch <= u'9';
}

// A number of seconds at the start of text, as the C library reads a
// floating-point number (blanks, sign, digits with a '.', exponent), with '.'
// as the decimal point whatever the locale; 0 when there is none, and for a
// number beyond the range of a double.
double ReadSeconds(std::u16string_view text) {
    std::size_t k = 0;
    while (k < text.size() && (text[k] == u' ' || (text[k] >= u'\t' && text[k] <= u'\r'))) {
        ++k;
    }
    // Room for the whole number: the time text is at most 254 characters.
    char number[260];
    std::size_t length = 0;
    if (k < text.size() && (text[k] == u'+' || text[k] == u'-')) {
        if (text[k] == u'-') {
            number[length++] = '-';
        }
        ++k;
    }
    const std::size_t integerStart = k;
    while (k < text.size() && IsDecimalDigit(text[k]) && length < 240) {
        number[length++] = static_cast<char>(text[k++]);
    }
    std::size_t digitCount = k - integerStart;
    if (digitCount == 0) {
        number[length++] = '0';
    }
    if (k < text.size() && text[k] == u'.') {
        ++k;
        number[length++] = '.';
        const std::size_t fractionStart = k;
        while (k < text.size() && IsDecimalDigit(text[k]) && length < 240) {
            number[length++] = static_cast<char>(text[k++]);
        }
        digitCount += k - fractionStart;
    }
    if (digitCount == 0) {
        return 0;
    }
    if (k < text.size() && (text[k] == u'e' || text[k] == u'E')) {
        std::size_t e = k + 1;
        const bool negative = e < text.size() && text[e] == u'-';
        if (e < text.size() && (text[e] == u'+' || text[e] == u'-')) {
            ++e;
        }
        if (e < text.size() && IsDecimalDigit(text[e])) {
            number[length++] = 'e';
            if (negative) {
                number[length++] = '-';
            }
            while (e < text.size() && IsDecimalDigit(text[e]) && length < sizeof number) {
                number[length++] = static_cast<char>(text[e++]);
            }
        }
    }
    double value = 0;
    const auto result = std::from_chars(number, number + length, value);
    if (result.ec != std::errc()) {
        return 0;
    }
    return value;
}

// The whole part of value once rounded to six decimal places (as printing it
// with "%.6f" and reading the digits before the point would give), held to
// the 64-bit range; 0 for a value that is not finite.
std::int64_t WholePartAtSixDecimals(double value) {
    if (!std::isfinite(value)) {
        return 0;
    }
    double whole = std::trunc(value);
    // Exact: a double minus its whole part.
    const double fraction = std::fabs(value - whole);
    // The double nearest to 0.9999995 lies just above it, so a fraction equal
    // to that double rounds up too.
    if (fraction >= 0.9999995) {
        whole += value < 0 ? -1.0 : 1.0;
    }
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    if (whole >= kLimit) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (whole < -kLimit) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(whole);
}

// The form in which rendered events give their times, seven fraction digits
// and 'Z': 'd' stands for a decimal digit.
constexpr std::u16string_view kCanonicalTime = u"dddd-dd-ddTdd:dd:dd.dddddddZ";

// The characters of an event time that are read.
constexpr std::size_t kMaxEventTimeLength = 254;

// The value of count decimal digits from position at; sets invalid when one
// of them is no digit.
std::uint32_t DigitsValue(std::u16string_view text, std::size_t at, std::size_t count,
                          bool& invalid) {
    std::uint32_t value = 0;
    for (std::size_t k = at; k < at + count; ++k) {
        const auto digit = static_cast<std::uint32_t>(text[k]) - u'0';
        invalid |= digit > 9;
        value = value * 10 + digit;
    }
    return value;
}

// The date of a canonical time (its first ten characters, "YYYY-MM-DD"):
// valid is set when it is a calendar date, midnight to its start. False when
// a character that should be a digit is none. Events come in runs of the
// same day: the last date read is remembered.
bool CanonicalDate(std::u16string_view text, FileTime& midnight, bool& valid) {
    struct Remembered {
        char16_t text[10] = {};
        bool filled = false;
        bool valid = false;
        FileTime midnight = 0;
    };
    thread_local Remembered last;
    constexpr std::size_t kDateBytes = sizeof last.text;
    if (last.filled && std::memcmp(text.data(), last.text, kDateBytes) == 0) {
        midnight = last.midnight;
        valid = last.valid;
        return true;
    }
    bool invalid = false;
    SystemTime fields;
    fields.Year = static_cast<std::uint16_t>(DigitsValue(text, 0, 4, invalid));
    fields.Month = static_cast<std::uint16_t>(DigitsValue(text, 5, 2, invalid));
    fields.Day = static_cast<std::uint16_t>(DigitsValue(text, 8, 2, invalid));
    if (invalid) {
        return false;
    }
    valid = SystemTimeToFileTime(fields, midnight);
    std::memcpy(last.text, text.data(), kDateBytes);
    last.filled = true;
    last.valid = valid;
    last.midnight = midnight;
    return true;
}

// Reads a time of the canonical form without copying it and without
// floating point; false for any other text. The result is the general
// reading's: seven fraction digits convert exactly, and a double holds the
// seconds closely enough that rounding to six decimals gives the same whole
// number.
bool ParseCanonicalEventTime(std::u16string_view text, FileTime& time) {
    if (text.size() != kCanonicalTime.size()) {
        return false;
    }
    for (const std::size_t at : {4, 7, 10, 13, 16, 19, 27}) {
        if (text[at] != kCanonicalTime[at]) {
            return false;
        }
    }
    bool invalid = false;
    FileTime midnight = 0;
    bool dateValid = false;
    if (!CanonicalDate(text, midnight, dateValid)) {
        return false;
    }
    const std::uint32_t hour = DigitsValue(text, 11, 2, invalid);
    const std::uint32_t minute = DigitsValue(text, 14, 2, invalid);
    const std::uint32_t seconds = DigitsValue(text, 17, 2, invalid);
    const std::uint32_t fraction = DigitsValue(text, 20, 7, invalid);
    if (invalid) {
        return false;
    }
    // As SystemTimeToFileTime converts the date, hour and minute, or fails.
    if (dateValid && hour <= 23 && minute <= 59) {
        time = midnight + static_cast<FileTime>(hour * 3600 + minute * 60) * kTicksPerSecond;
    }
    time += static_cast<FileTime>(seconds) * kTicksPerSecond + fraction;
    return true;
}

}  // namespace

void ParseEventTime(const char16_t* text, FileTime& time) {
    std::size_t length = 0;
    if (text != nullptr) {
        while (length < kMaxEventTimeLength && text[length] != u'\0') {
            ++length;
        }
    }
    ParseEventTime(std::u16string_view(text, length), time);
}

void ParseEventTime(std::u16string_view text, FileTime& time) {
    if (ParseCanonicalEventTime(text, time)) {
        return;
    }
    // The text ends at a NUL (an attribute value may hold one, from "&#0;").
    text = text.substr(0, text.find(u'\0'));
    // 254 characters at most, and room for a terminator after each field.
    char16_t copy[kMaxEventTimeLength + 1] = {};
    std::size_t length = std::min(text.size(), kMaxEventTimeLength);
    std::copy_n(text.begin(), length, copy);
    if (length > 0 && copy[length - 1] == u'Z') {
        copy[--length] = u'\0';
    }
    for (const std::size_t cut : {4, 7, 10, 13, 16}) {
        copy[cut] = u'\0';
    }
    // A field runs to the next terminator; copy[254] is always one.
    const auto field = [&copy](std::size_t at) { return std::u16string_view(copy + at); };

    SystemTime fields;
    fields.Year = static_cast<std::uint16_t>(ParseLenientDecimal(field(0)));
    fields.Month = static_cast<std::uint16_t>(ParseLenientDecimal(field(5)));
    fields.Day = static_cast<std::uint16_t>(ParseLenientDecimal(field(8)));
    fields.Hour = static_cast<std::uint16_t>(ParseLenientDecimal(field(11)));
    fields.Minute = static_cast<std::uint16_t>(ParseLenientDecimal(field(14)));
    FileTime converted = 0;
    if (SystemTimeToFileTime(fields, converted)) {
        time = converted;
    }

    const double units = ReadSeconds(field(17)) * static_cast<double>(kTicksPerSecond);
    time += static_cast<FileTime>(WholePartAtSixDecimals(units));
}

std::int32_t ParseLenientDecimal(std::u16string_view text) {
    std::size_t k = 0;
    while (k < text.size() && IsAtMostSpace(text[k])) {
        ++k;
    }
    bool negative = false;
    if (k < text.size() && (text[k] == u'+' || text[k] == u'-')) {
        negative = text[k] == u'-';
        ++k;
    }
    std::uint32_t value = 0;
    while (k < text.size() && IsDecimalDigit(text[k])) {
        value = value * 10u + static_cast<std::uint32_t>(text[k] - u'0');
        ++k;
    }
    if (negative) {
        value = 0u - value;
    }
    return static_cast<std::int32_t>(value);
}

}  // namespace uledger
