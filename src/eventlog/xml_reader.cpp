#include "eventlog/xml_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <system_error>

#include "util/containers.h"
#include "util/filetime.h"
#include "util/text.h"
#include "util/text_scan.h"

namespace uledger {

namespace {

constexpr bool IsBlank(char16_t ch) {
    return ch <= 0x20;
}

constexpr bool IsQuote(char16_t ch) {
    return ch == u'"' || ch == u'\'';
}

constexpr bool IsDecimalDigit(char16_t ch) {
    return ch >= u'0' && ch <= u'9';
}

struct Entity {
    std::u16string_view name;  // after the '&', with its ';'
    char16_t character;
};

// In the order they are tried.
constexpr Entity kEntities[] = {
    {u"amp;", u'&'},  {u"lt;", u'<'},   {u"gt;", u'>'},
    {u"quot;", u'"'}, {u"nbsp;", u' '}, {u"apos;", u'\''},
};

// Whether source, from position at, starts with name (ASCII lower case)
// ignoring case.
bool MatchesNoCase(std::u16string_view source, std::size_t at, std::u16string_view name) {
    if (source.size() - at < name.size()) {
        return false;
    }
    for (std::size_t k = 0; k < name.size(); ++k) {
        if (FoldAscii(source[at + k]) != name[k]) {
            return false;
        }
    }
    return true;
}

// A character reference whose digits start at position digits of source: the
// digits end at a ';' among the next reach characters, and there must be at
// least one. On success sets character and end (one past the ';').
bool ReadReference(std::u16string_view source, std::size_t digits, std::size_t reach, int base,
                   char16_t& character, std::size_t& end) {
    const std::size_t limit = std::min(source.size(), digits + reach);
    std::size_t semicolon = digits;
    while (semicolon < limit && source[semicolon] != u';') {
        ++semicolon;
    }
    if (semicolon >= limit || semicolon == digits) {
        return false;
    }
    // At most five digits: no overflow.
    std::uint32_t value = 0;
    for (std::size_t k = digits; k < semicolon; ++k) {
        const int digit = base == 16 ? HexDigitValue(source[k])
                                     : (IsDecimalDigit(source[k]) ? source[k] - u'0' : -1);
        if (digit < 0) {
            return false;
        }
        value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
    }
    character = static_cast<char16_t>(value & 0xFFFF);
    end = semicolon + 1;
    return true;
}

// Decodes the entity that starts with the '&' at position at; on success sets
// character and end (one past the entity).
bool ReadEntity(std::u16string_view source, std::size_t at, char16_t& character, std::size_t& end) {
    for (const Entity& entity : kEntities) {
        if (MatchesNoCase(source, at + 1, entity.name)) {
            character = entity.character;
            end = at + 1 + entity.name.size();
            return true;
        }
    }
    const std::size_t rest = source.size() - at;
    if (rest > 2 && source[at + 1] == u'#' && (source[at + 2] == u'x' || source[at + 2] == u'X')) {
        return ReadReference(source, at + 3, 4, 16, character, end);
    }
    if (rest > 1 && source[at + 1] == u'#') {
        return ReadReference(source, at + 2, 6, 10, character, end);
    }
    return false;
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

}  // namespace

std::size_t DecodeText(char16_t* destination, const char16_t* source, std::ptrdiff_t count,
                       bool collapse, bool trim) {
    if (destination == nullptr) {
        return 0;
    }
    if (source == nullptr) {
        destination[0] = u'\0';
        return 0;
    }
    const std::u16string_view input =
        count < 0 ? std::u16string_view(source)
                  : std::u16string_view(source, static_cast<std::size_t>(count));

    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::size_t out = 0;
    std::size_t lastSpace = kNone;
    std::size_t i = 0;
    while (i < input.size()) {
        // Most characters are copied as they are, a run at a time.
        const std::size_t run = OrdinaryRunLength<u'&'>(input.data() + i, input.size() - i);
        std::copy_n(input.data() + i, run, destination + out);
        out += run;
        i += run;
        if (i == input.size()) {
            break;
        }
        const char16_t ch = input[i];
        if (ch == u'&') {
            char16_t decoded = 0;
            std::size_t end = 0;
            if (ReadEntity(input, i, decoded, end)) {
                destination[out++] = decoded;
                i = end;
                continue;
            }
        }
        ++i;
        if (collapse && IsBlank(ch)) {
            bool wrote = false;
            if (out != lastSpace) {
                destination[out++] = u' ';
                wrote = true;
            }
            if (trim && wrote && out == 1) {
                out = 0;
            }
            lastSpace = out;
            continue;
        }
        destination[out++] = ch;
    }
    if (trim && out > 0 && destination[out - 1] == u' ') {
        --out;
    }
    destination[out] = u'\0';
    return out;
}

namespace {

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
    while (k < text.size() && IsBlank(text[k])) {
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

void XmlReader::Parse(const char16_t* text) {
    document_ = text;
    Tokenize();
    document_ = nullptr;
    // The text may lie in the document, which is the caller's again.
    currentText_ = {};
}

int XmlReader::OnTag() {
    return 1;
}

int XmlReader::OnText() {
    return 1;
}

const char16_t* XmlReader::Attribute(std::u16string_view name) const {
    std::u16string_view value;
    if (!FindAttribute(name, value) || !attributeCopy_.Assign(value)) {
        return nullptr;
    }
    return attributeCopy_.Data.get();
}

namespace {

// Whether the count characters at a and b are the same: a name as it is
// looked for, compared four characters at a time without a call.
bool SameCharacters(const char16_t* a, const char16_t* b, std::size_t count) {
    if (count < 4) {
        for (std::size_t i = 0; i < count; ++i) {
            if (a[i] != b[i]) {
                return false;
            }
        }
        return true;
    }
    const auto word = [](const char16_t* text) {
        std::uint64_t value;
        std::memcpy(&value, text, sizeof value);
        return value;
    };
    for (std::size_t i = 0; i + 4 < count; i += 4) {
        if (word(a + i) != word(b + i)) {
            return false;
        }
    }
    // The last four, overlapping the block before when count is not a
    // multiple of four.
    return word(a + count - 4) == word(b + count - 4);
}

}  // namespace

bool XmlReader::FindAttribute(std::u16string_view name, std::u16string_view& value) const {
    // A few attributes are searched at once; only longer lists keep the
    // lookup.
    constexpr std::size_t kShortList = 8;
    if (attributes_.size() > kShortList) {
        return FindAttributeInLongList(name, value);
    }
    // Rendered events spell names as they are looked for: the exact match is
    // tried here, and a name of the same length spelt otherwise goes to the
    // comparison that ignores case, which this loop then needs no room for.
    for (std::size_t index = 0; index < attributes_.size(); ++index) {
        const std::u16string_view candidate = AttributeName(index);
        if (candidate.size() != name.size()) {
            continue;
        }
        if (!SameCharacters(candidate.data(), name.data(), name.size())) {
            return FindAttributeIgnoringCase(index, name, value);
        }
        value = AttributeValue(index);
        return true;
    }
    return false;
}

bool XmlReader::FindAttributeIgnoringCase(std::size_t first, std::u16string_view name,
                                          std::u16string_view& value) const {
    for (std::size_t index = first; index < attributes_.size(); ++index) {
        if (EqualsNoCase(AttributeName(index), name)) {
            value = AttributeValue(index);
            return true;
        }
    }
    return false;
}

bool XmlReader::FindAttributeInLongList(std::u16string_view name,
                                        std::u16string_view& value) const {
    // Text reported again and again under one tag (between comments) asks for
    // the same attribute each time: without this, a long list of attributes
    // would be searched once per text.
    const std::u16string_view lastName(lookupName_, lookupNameLength_);
    if (lookupVersion_ != attributesVersion_ || lastName != name) {
        lookupIndex_ = kNotFound;
        for (std::size_t index = 0; index < attributes_.size(); ++index) {
            if (EqualsNoCase(AttributeName(index), name)) {
                lookupIndex_ = index;
                break;
            }
        }
        if (name.size() <= kLookupNameCapacity) {
            std::copy(name.begin(), name.end(), lookupName_);
            lookupNameLength_ = name.size();
            lookupVersion_ = attributesVersion_;
        } else {
            // Not kept: the next lookup searches again.
            lookupVersion_ = attributesVersion_ - 1;
        }
    }
    if (lookupIndex_ == kNotFound) {
        return false;
    }
    value = AttributeValue(lookupIndex_);
    return true;
}

bool XmlReader::AppendToList(StringList& list, std::u16string_view text) {
    // Steps as large as what is held already: the storage doubles.
    list.CharStep = std::max<std::size_t>(list.CharStep, list.CharCapacity);
    list.StartStep = std::max<std::size_t>(list.StartStep, list.StartCapacity);
    return list.Add(text) != StringList::kNotAdded;
}

void XmlReader::Tokenize() {
    state_ = State::Text;
    inComment_ = false;
    inTag_ = false;
    quoteOpen_ = false;
    quote_ = 0;
    valueQuoted_ = false;
    valueQuote_ = 0;
    stop_ = false;
    endTag_ = false;
    nameStart_ = nameStop_ = valueStart_ = valueStop_ = 0;
    textStart_ = 0;
    textExamined_ = 0;
    elementText_ = elementName_;
    elementLength_ = 0;
    elementName_[0] = u'\0';
    ForgetAttributes();
    currentText_ = {};
    if (document_ == nullptr) {
        return;
    }

    const char16_t* const doc = document_;
    if (!characterScanOnly_) {
        MarkText(doc, nameStops_, textStops_);
    }
    for (std::size_t i = 0; doc[i] != u'\0' && !stop_; ++i) {
        i = SkipRun(doc, i);
        if (doc[i] == u'\0') {
            break;
        }
        const char16_t ch = doc[i];
        if (inComment_) {
            if (i > 1 && ch == u'>' && doc[i - 1] == u'-') {
                inComment_ = false;
                textStart_ = i + 1;
            }
            continue;
        }
        if (inTag_) {
            if (IsQuote(ch) && !quoteOpen_) {
                if (state_ == State::AfterAttrName || state_ == State::AfterEquals) {
                    quoteOpen_ = true;
                    quote_ = ch;
                }
            } else if (quoteOpen_ && ch == quote_) {
                quoteOpen_ = false;
            }
        }
        if (ch == u'<' && !quoteOpen_) {
            i = ReadTags(doc, i);
            continue;
        }
        Step(ch, i);
    }
    KeepElementName();
}

void XmlReader::KeepElementName() {
    if (elementText_ != elementName_) {
        std::copy_n(elementText_, elementLength_, elementName_);
        elementName_[elementLength_] = u'\0';
        elementText_ = elementName_;
    }
}

// Between tags only a '<' matters, so after a plain tag the scan goes on
// here from '<' to '<' for as long as plain tags follow.
std::size_t XmlReader::ReadTags(const char16_t* doc, std::size_t open) {
    if (open > 0) {
        ReportText(open, false);
    }
    for (;;) {
        const std::size_t close = ReadPlainTag(doc, open);
        if (close == 0) {
            // A comment's "<!" is no plain tag's start, so comments are
            // looked for only here; the terminator stops the comparison
            // before anything past it.
            if (doc[open + 1] == u'!' && doc[open + 2] == u'-' && doc[open + 3] == u'-') {
                inComment_ = true;
                return open;
            }
            // The character scan reads this tag from its '<'.
            BeginTag();
            return open;
        }
        // Between two tags there is often no text at all, and a text is
        // mostly one word: the search for the next '<' stops at a blank or
        // a '&' too, and when it meets neither the text needs no decoding.
        std::size_t next = close + 1;
        if (doc[next] != u'<') {
            next = textStops_.NextWhere(doc, next, IsBlankOr<u'&', u'<'>);
            bool ordinaryText = true;
            if (doc[next] != u'<') {
                ordinaryText = false;
                next = FindCharOrEnd(doc, next, u'<');
            }
            if (stop_ || doc[next] == u'\0') {
                return close;
            }
            ReportText(next, ordinaryText);
        } else if (stop_) {
            return close;
        }
        open = next;
    }
}

void XmlReader::BeginTag() {
    state_ = State::TagOpen;
    endTag_ = false;
    elementText_ = elementName_;
    elementLength_ = 0;
    elementName_[0] = u'\0';
    ForgetAttributes();
    inTag_ = true;
}

// Step 9: the '>' at position close ends the tag.
void XmlReader::EndTag(std::size_t close) {
    if ((!onlyTagsWithAttributes_ || !attributes_.empty()) && OnTag() == 0) {
        stop_ = true;
    }
    textStart_ = close + 1;
    state_ = State::Text;
    inTag_ = false;
}

namespace {

// Blanks other than the terminator.
std::size_t SkipBlanks(const char16_t* doc, std::size_t i) {
    while (doc[i] != u'\0' && IsBlank(doc[i])) {
        ++i;
    }
    return i;
}

}  // namespace

// A plain tag is «<name>», «<name/>» or «</name>», or a start tag with
// attributes «name='value'» (either quote), each after one or more blanks,
// with blanks allowed before the closing «>» or «/>» of a start tag. For such
// a tag the scan would only collect the name, store each attribute at its
// closing quote and report the tag at its '>'; here the tag is checked whole
// first and nothing changes unless it is plain.
std::size_t XmlReader::ReadPlainTag(const char16_t* doc, std::size_t open) {
    if (characterScanOnly_) {
        return 0;
    }
    if (doc[open + 1] == u'/') {
        return ReadPlainEndTag(doc, open + 2);
    }
    const std::size_t nameStart = open + 1;
    std::size_t i = nameStops_.Next(nameStart);
    const std::size_t nameLength = i - nameStart;
    if (nameLength == 0 || nameLength > kMaxElementName) {
        return 0;
    }
    std::size_t attributes = 0;
    for (;;) {
        if (doc[i] == u'>' || (doc[i] == u'/' && doc[i + 1] == u'>')) {
            break;
        }
        if (doc[i] == u'\0' || !IsBlank(doc[i])) {
            return 0;
        }
        i = SkipBlanks(doc, i);
        if (doc[i] == u'>' || (doc[i] == u'/' && doc[i + 1] == u'>')) {
            break;
        }
        if (attributes == kMaxPlainAttributes) {
            return 0;
        }
        AttributeSpans& spans = plainAttributes_[attributes];
        spans.nameStart = i;
        i = nameStops_.Next(i);
        spans.nameStop = i;
        if (spans.nameStop == spans.nameStart || doc[i] != u'=' || !IsQuote(doc[i + 1])) {
            return 0;
        }
        const char16_t quote = doc[i + 1];
        spans.valueStart = i + 1;
        i = textStops_.NextWhere(
            doc, i + 2, [quote](char16_t ch) { return ch == quote || ch == u'&' || ch == u'\0'; });
        spans.ampersand = doc[i] == u'&';
        if (spans.ampersand) {
            i = FindCharOrEnd(doc, i + 1, quote);
        }
        if (doc[i] == u'\0') {
            return 0;
        }
        ++i;
        spans.valueStop = i;
        ++attributes;
    }
    if (doc[i] == u'/') {
        ++i;
    }
    // Always false after the loop above; with it GCC lays the tag's end out
    // in fewer instructions.
    if (doc[i] != u'>') {
        return 0;
    }

    // What BeginTag would have done and the lines below do not undo.
    ForgetAttributes();
    endTag_ = false;
    elementText_ = doc + nameStart;
    elementLength_ = nameLength;
    // Each attribute is stored as the scan stores it at a value's closing
    // quote (StoreAttribute in the value state): a one-character name below
    // 'A' is dropped, and the value is taken without its quotes.
    state_ = State::AttrValue;
    for (std::size_t k = 0; k < attributes; ++k) {
        const AttributeSpans& spans = plainAttributes_[k];
        const std::size_t nameLength = spans.nameStop - spans.nameStart;
        if (nameLength == 1 && doc[spans.nameStart] < u'A') {
            continue;
        }
        AddAttribute(spans.nameStart, nameLength, spans.valueStart + 1,
                     spans.valueStop - spans.valueStart - 2, spans.ampersand);
    }
    EndTag(i);
    return i;
}

// An end tag has nothing but its name: the same with less to check.
std::size_t XmlReader::ReadPlainEndTag(const char16_t* doc, std::size_t nameStart) {
    const std::size_t close = nameStops_.Next(nameStart);
    const std::size_t nameLength = close - nameStart;
    if (doc[close] != u'>' || nameLength == 0 || nameLength > kMaxElementName) {
        return 0;
    }
    ForgetAttributes();
    endTag_ = true;
    elementText_ = doc + nameStart;
    elementLength_ = nameLength;
    EndTag(close);
    return close;
}

void XmlReader::ForgetAttributes() {
    attributes_.clear();
    decodedLength_ = 0;
    // A lookup kept for the list before no longer holds.
    ++attributesVersion_;
}

std::size_t XmlReader::SkipRun(const char16_t* doc, std::size_t i) {
    // Runs whose characters change nothing but a name's length are passed
    // over at once; the character that ends a run goes through the full
    // scan. A '<' outside quotes always ends a run, as it begins a tag.
    if (inComment_) {
        return FindCharOrEnd(doc, i, u'>');
    }
    if (!inTag_) {
        // Between two tags there is often no text at all.
        return doc[i] == u'<' ? i : FindCharOrEnd(doc, i, u'<');
    }
    if (quoteOpen_) {
        if (state_ == State::AttrValue && valueQuoted_ && quote_ == valueQuote_) {
            return FindCharOrEnd(doc, i, quote_);
        }
        return i;
    }
    switch (state_) {
        case State::TagName: {
            const std::size_t end = FindBlankOr<u'/', u'>', u'<'>(doc, i);
            // Only the first characters of an over-long name are kept.
            const std::size_t room = kMaxElementName - elementLength_;
            const std::size_t count = std::min(end - i, room);
            std::copy_n(doc + i, count, elementName_ + elementLength_);
            elementLength_ += count;
            elementName_[elementLength_] = u'\0';
            return end;
        }
        case State::AttrName:
            return FindBlankOr<u'/', u'=', u'>', u'<'>(doc, i);
        case State::AttrValue:
            if (!valueQuoted_) {
                return FindBlankOr<u'>', u'<', u'"', u'\''>(doc, i);
            }
            return i;
        default:
            return i;
    }
}

// The tag state machine for one character at position i, step by step; a
// character may pass through several steps.
void XmlReader::Step(char16_t ch, std::size_t i) {
    // Step 1: after '<'.
    if (state_ == State::TagOpen) {
        if (IsBlank(ch)) {
            return;
        }
        state_ = State::TagName;
        if (ch == u'/') {
            endTag_ = true;
            return;
        }
        endTag_ = false;
    }
    // Step 2: the element name.
    if (state_ == State::TagName) {
        if (IsBlank(ch)) {
            if (!endTag_ || elementLength_ > 0) {
                state_ = State::AfterName;
            }
        } else if (ch != u'/' && ch != u'>') {
            if (elementLength_ < kMaxElementName) {
                elementName_[elementLength_++] = ch;
                elementName_[elementLength_] = u'\0';
            }
        }
    }
    // Step 3: the first attribute name begins.
    if (state_ == State::AfterName && !IsBlank(ch) && ch != u'/' && ch != u'>') {
        state_ = State::AttrName;
        nameStart_ = i;
    }
    // Step 4: an attribute name ends.
    if (state_ == State::AttrName && (IsBlank(ch) || ch == u'/' || ch == u'=' || ch == u'>')) {
        state_ = State::AfterAttrName;
        nameStop_ = i;
    }
    // Step 5: after an attribute name.
    bool equalsTaken = false;
    if (state_ == State::AfterAttrName) {
        if (ch == u'=') {
            state_ = State::AfterEquals;
            equalsTaken = true;
        } else if (!IsBlank(ch) && ch != u'/') {
            StoreAttribute(false);
            state_ = State::AttrName;
            nameStart_ = i;
        }
    }
    // Steps 6 and 7: the value.
    if (!equalsTaken) {
        bool valueStarted = false;
        if (state_ == State::AfterEquals && !IsBlank(ch) && ch != u'>' && ch != u'=') {
            state_ = State::AttrValue;
            valueStart_ = i;
            valueQuoted_ = IsQuote(ch);
            valueQuote_ = valueQuoted_ ? ch : 0;
            valueStarted = true;
        }
        if (!valueStarted && state_ == State::AttrValue) {
            if (valueQuoted_) {
                if (ch == valueQuote_) {
                    valueStop_ = i + 1;
                    StoreAttribute(true);
                    state_ = State::AfterValue;
                }
            } else if (IsBlank(ch) || ch == u'>') {
                valueStop_ = i;
                StoreAttribute(true);
                state_ = State::AfterValue;
            }
        }
    }
    // Step 8: the next attribute name begins.
    if (state_ == State::AfterValue && !IsBlank(ch) && ch != u'/' && ch != u'>' && !IsQuote(ch)) {
        state_ = State::AttrName;
        nameStart_ = i;
    }
    // Step 9: the end of the tag.
    if (state_ != State::Text && ch == u'>' && !quoteOpen_) {
        EndTag(i);
    }
}

// The text pending before the '<' at position end; ordinary: it is known to
// hold no blank and no '&'.
void XmlReader::ReportText(std::size_t end, bool ordinary) {
    if (end <= textStart_) {
        return;
    }
    const std::size_t span = end - textStart_;
    // A span is examined once unless a '<' inside a tag repeats it: see
    // kRepeatedTextBudget. Spans that follow each other always pass.
    if (textExamined_ + span > end + kRepeatedTextBudget) {
        return;
    }
    textExamined_ += span;
    if (ordinary) {
        currentText_ = std::u16string_view(document_ + textStart_, span);
        OnText();
        return;
    }

    std::size_t first = textStart_;
    std::size_t stop = end;
    while (first < stop && IsBlank(document_[first])) {
        ++first;
    }
    while (stop > first && IsBlank(document_[stop - 1])) {
        --stop;
    }
    if (first == stop) {
        return;
    }
    const std::size_t length = stop - first;
    if (OrdinaryRunLength<u'&'>(document_ + first, length) == length) {
        // No entity and no blank: decoding would copy the span unchanged.
        currentText_ = std::u16string_view(document_ + first, length);
    } else {
        if (!text_.Reserve(length)) {
            return;
        }
        // Reported even when the decoded text is empty (a lone "&nbsp;").
        currentText_ = std::u16string_view(
            text_.Data.get(), DecodeText(text_.Data.get(), document_ + first,
                                         static_cast<std::ptrdiff_t>(length), true, true));
    }
    OnText();
}

void XmlReader::StoreAttribute(bool withValue) {
    if (state_ != State::AfterAttrName && state_ != State::AttrValue) {
        return;
    }
    const std::size_t nameLength = nameStop_ > nameStart_ ? nameStop_ - nameStart_ : 0;
    // Drops the '?' before the '>' of a declaration, among others.
    if (nameLength == 1 && document_[nameStart_] < u'A') {
        return;
    }
    std::size_t valueStart = 0;
    std::size_t valueLength = 0;
    if (withValue) {
        valueStart = valueStart_;
        valueLength = valueStop_ > valueStart_ ? valueStop_ - valueStart_ : 0;
        if (valueLength >= 2 && IsQuote(document_[valueStart]) &&
            IsQuote(document_[valueStart + valueLength - 1])) {
            ++valueStart;
            valueLength -= 2;
        }
    }
    AddAttribute(nameStart_, nameLength, valueStart, valueLength, withValue);
}

void XmlReader::AddAttribute(std::size_t nameStart, std::size_t nameLength, std::size_t valueStart,
                             std::size_t valueLength, bool mayHoldEntities) {
    bool decoded = false;
    // Without entities, decoding changes nothing: the value is taken from the
    // document.
    if (mayHoldEntities && FindCharIn(document_ + valueStart, valueLength, u'&') != valueLength) {
        if (!decodedValues_.Reserve(decodedLength_ + valueLength)) {
            return;
        }
        const std::size_t length =
            DecodeText(decodedValues_.Data.get() + decodedLength_, document_ + valueStart,
                       static_cast<std::ptrdiff_t>(valueLength), false, false);
        decoded = true;
        valueStart = decodedLength_;
        valueLength = length;
        // Each value keeps its terminator, so the next starts after it.
        decodedLength_ += length + 1;
    }
    ++attributesVersion_;
    // Filled in place: a record built aside and copied in would be read
    // back before its parts are written through.
    StoredAttribute& stored = attributes_.emplace_back();
    stored.NameStart = nameStart;
    stored.NameLength = nameLength;
    stored.ValueStart = valueStart;
    stored.ValueLength = valueLength;
    stored.ValueDecoded = decoded;
}

}  // namespace uledger
