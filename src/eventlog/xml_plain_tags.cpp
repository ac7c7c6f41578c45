// The shortcut for plain tags: a tag of the form that rendered events give
// every tag («<name>», «<name a='v'>», «<name/>», «</name>») is checked whole
// and then read at once, and from one such tag to the next the reader goes
// from '<' to '<'. It must have exactly the effect that the character scan
// (xml_character_scan.cpp) has on the same text: the same calls of OnTag and
// OnText, the same name and attributes, the same state after the tag; any
// other tag it leaves to that scan, from its '<', having changed nothing.
// Tests and the xml_reader fuzz target compare the two. It relies on the
// marks of the whole document (nameStops_, textStops_) that Tokenize makes
// before the scan starts, and stores attributes, ends tags and reports texts
// through the character scan's own AddAttribute, EndTag and ReportText.
#include <cstddef>

#include "eventlog/xml_reader.h"
#include "util/text.h"
#include "util/text_scan.h"

namespace uledger {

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
        if (doc[i] == u'\0' || !IsAtMostSpace(doc[i])) {
            return 0;
        }
        // Blanks other than the terminator.
        while (doc[i] != u'\0' && IsAtMostSpace(doc[i])) {
            ++i;
        }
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

}  // namespace uledger
