// The reader's state machine, the character scan: Tokenize walks the
// document, and each character that may change the state of a tag goes
// through Step, which collects the element name and the attributes and
// reports each tag and each text between tags. This scan defines what the
// reader reports; the plain-tag shortcut (xml_plain_tags.cpp), to which
// Tokenize hands every '<' first, must agree with it. Runs of characters that
// would change nothing are passed over with the scans of util/text_scan.h.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "eventlog/xml_reader.h"
#include "util/containers.h"
#include "util/text.h"
#include "util/text_scan.h"

namespace uledger {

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
        if (IsAtMostSpace(ch)) {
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
        if (IsAtMostSpace(ch)) {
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
    if (state_ == State::AfterName && !IsAtMostSpace(ch) && ch != u'/' && ch != u'>') {
        state_ = State::AttrName;
        nameStart_ = i;
    }
    // Step 4: an attribute name ends.
    if (state_ == State::AttrName &&
        (IsAtMostSpace(ch) || ch == u'/' || ch == u'=' || ch == u'>')) {
        state_ = State::AfterAttrName;
        nameStop_ = i;
    }
    // Step 5: after an attribute name.
    bool equalsTaken = false;
    if (state_ == State::AfterAttrName) {
        if (ch == u'=') {
            state_ = State::AfterEquals;
            equalsTaken = true;
        } else if (!IsAtMostSpace(ch) && ch != u'/') {
            StoreAttribute(false);
            state_ = State::AttrName;
            nameStart_ = i;
        }
    }
    // Steps 6 and 7: the value.
    if (!equalsTaken) {
        bool valueStarted = false;
        if (state_ == State::AfterEquals && !IsAtMostSpace(ch) && ch != u'>' && ch != u'=') {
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
            } else if (IsAtMostSpace(ch) || ch == u'>') {
                valueStop_ = i;
                StoreAttribute(true);
                state_ = State::AfterValue;
            }
        }
    }
    // Step 8: the next attribute name begins.
    if (state_ == State::AfterValue && !IsAtMostSpace(ch) && ch != u'/' && ch != u'>' &&
        !IsQuote(ch)) {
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
    while (first < stop && IsAtMostSpace(document_[first])) {
        ++first;
    }
    while (stop > first && IsAtMostSpace(document_[stop - 1])) {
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
    attributes_.push_back({nameStart, nameLength, valueStart, valueLength, decoded});
}

}  // namespace uledger
