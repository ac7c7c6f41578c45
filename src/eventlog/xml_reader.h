// A small forward-only reader for the XML that the event log renders for each
// event: no tree, no validation, no namespaces. It reports every tag and every
// piece of text between tags to two virtual operations, which a subclass
// overrides to pick the fields it needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "util/char_marks.h"
#include "util/containers.h"
#include "util/event_xml_text.h"
#include "util/text_scan.h"

namespace uledger {

class XmlReader {
  public:
    // Characters in the element name at most; the rest of a longer name is
    // dropped.
    static constexpr std::size_t kMaxElementName = 1023;
    // Text between two tags is normally reported once. A '<' inside a tag
    // (malformed XML) reports the text pending since the last '>' again, which
    // grows quadratically with the document; such repeated reports stop once
    // they have cost this many characters beyond the document's length.
    static constexpr std::size_t kRepeatedTextBudget = std::size_t{1} << 16;

    XmlReader() = default;
    XmlReader(const XmlReader&) = delete;
    XmlReader& operator=(const XmlReader&) = delete;

    // The scan over the document that Parse has set.
    virtual void Tokenize();
    // Reads text, a NUL-terminated document that stays valid during the call:
    // OnTag and OnText are called in document order.
    virtual void Parse(const char16_t* text);
    // Called at the end of every tag (start, end or empty-element tag);
    // nonzero to go on, zero to stop reading the document.
    virtual int OnTag();
    // Called for every non-empty piece of text between tags; the result is
    // ignored.
    virtual int OnText();

    virtual ~XmlReader() = default;

    // The name of the most recent tag, without a '/'.
    std::u16string_view ElementName() const { return {elementText_, elementLength_}; }
    // Whether the most recent tag is an end tag ("</name>").
    bool IsEndTag() const { return endTag_; }
    // The value of the first attribute of the most recent tag whose name equals
    // name ignoring case, terminated; nullptr when there is none. The text
    // stays until the next call.
    const char16_t* Attribute(std::u16string_view name) const;
    // The same, as a text of known length (it may hold a NUL from "&#0;");
    // false when there is none. On a long list of attributes, a repeated
    // lookup of the same name is answered without a search.
    bool FindAttribute(std::u16string_view name, std::u16string_view& value) const;
    // The attributes of the most recent tag, in document order (during
    // OnTag and OnText).
    std::size_t AttributeCount() const { return attributes_.size(); }
    std::u16string_view AttributeName(std::size_t index) const {
        if (index >= attributes_.size() || document_ == nullptr) {
            return {};
        }
        const StoredAttribute& stored = attributes_[index];
        return {document_ + stored.NameStart, stored.NameLength};
    }
    std::u16string_view AttributeValue(std::size_t index) const {
        if (index >= attributes_.size() || document_ == nullptr) {
            return {};
        }
        const StoredAttribute& stored = attributes_[index];
        const char16_t* base = stored.ValueDecoded ? decodedValues_.Data.get() : document_;
        return {base + stored.ValueStart, stored.ValueLength};
    }
    // The decoded text being reported (during OnText).
    std::u16string_view CurrentText() const { return currentText_; }

  protected:
    // Appends text to list, growing its storage geometrically so that long
    // lists cost linear time. False when the storage cannot grow.
    static bool AppendToList(StringList& list, std::u16string_view text);
    // Sends every tag through the character scan, also those that the
    // shortcut for plain tags would read (tests compare the two).
    void UseCharacterScanOnly(bool only) { characterScanOnly_ = only; }
    // OnTag is then called only for tags that have attributes: for a reader
    // whose OnTag looks at nothing else and goes on after any other tag
    // (most tags of an event have none, and each call costs).
    void ReportOnlyTagsWithAttributes() { onlyTagsWithAttributes_ = true; }

  private:
    // A quote, as the character scan and the plain-tag shortcut both take it;
    // both take a blank for IsAtMostSpace (util/text.h).
    static constexpr bool IsQuote(char16_t ch) { return ch == u'"' || ch == u'\''; }

    enum class State {
        Text,
        TagOpen,
        TagName,
        AfterName,
        AttrName,
        AfterAttrName,
        AfterEquals,
        AttrValue,
        AfterValue,
    };

    // The position after the run of characters at i that would change
    // nothing but the element name (which it takes along).
    std::size_t SkipRun(const char16_t* doc, std::size_t i);
    // Reads the tag whose '<' stands at position open, when it has the plain
    // form of rendered events, with the same effect as the character scan;
    // returns the position of its '>', or 0 to leave the tag to the scan.
    std::size_t ReadPlainTag(const char16_t* doc, std::size_t open);
    // The same for an end tag whose name starts at nameStart.
    std::size_t ReadPlainEndTag(const char16_t* doc, std::size_t nameStart);
    // Empties the attribute list (of the tag before).
    void ForgetAttributes();
    // Reads the tag whose '<' stands at position open, and the plain tags
    // that follow it with only text between them; returns the position of the
    // last character read.
    std::size_t ReadTags(const char16_t* doc, std::size_t open);
    void BeginTag();
    // Copies the element name into elementName_ if it lies in the document.
    void KeepElementName();
    void EndTag(std::size_t close);
    void Step(char16_t ch, std::size_t i);
    void ReportText(std::size_t end, bool ordinary);
    // FindAttribute on a list longer than a few attributes, which keeps its
    // last lookup.
    bool FindAttributeInLongList(std::u16string_view name, std::u16string_view& value) const;
    void StoreAttribute(bool withValue);
    // Adds an attribute; a value that may hold entities is decoded when it
    // does.
    void AddAttribute(std::size_t nameStart, std::size_t nameLength, std::size_t valueStart,
                      std::size_t valueLength, bool mayHoldEntities);

    const char16_t* document_ = nullptr;

    State state_ = State::Text;
    bool inComment_ = false;
    bool inTag_ = false;
    bool quoteOpen_ = false;
    char16_t quote_ = 0;
    bool valueQuoted_ = false;
    char16_t valueQuote_ = 0;
    bool stop_ = false;
    bool endTag_ = false;
    bool characterScanOnly_ = false;
    bool onlyTagsWithAttributes_ = false;

    // Attributes of a plain tag, found before any is stored.
    struct AttributeSpans {
        std::size_t nameStart;
        std::size_t nameStop;
        std::size_t valueStart;
        std::size_t valueStop;
        // Whether the value holds a '&' (found while looking for its quote).
        bool ampersand;
    };
    // More attributes leave the tag to the character scan.
    static constexpr std::size_t kMaxPlainAttributes = 32;
    AttributeSpans plainAttributes_[kMaxPlainAttributes];
    // Where a name in a plain tag may end: at the first character up to '>'.
    // That is a blank, '/', '<', '=', '>' or a quote where the name ends as
    // the character scan ends it; any other (a digit, '-', '.', ':') makes
    // what follows the name fail the plain tag's checks, and the character
    // scan reads that tag. Names in event XML seldom hold such characters.
    CharMarks<u'>'> nameStops_;
    // Where a text between plain tags (at a blank, '&' or '<') or a quoted
    // value (at its quote, '&' or the terminator) may end: blanks, '!' to
    // '\'' and '<'; the few others among them are passed over.
    CharMarks<u'\'', u'<'> textStops_;

    // Spans of the document; each stop is one past the span's last character.
    std::size_t nameStart_ = 0;
    std::size_t nameStop_ = 0;
    std::size_t valueStart_ = 0;
    std::size_t valueStop_ = 0;
    std::size_t textStart_ = 0;
    // Characters of text spans examined in this document, for the budget.
    std::size_t textExamined_ = 0;

    char16_t elementName_[kMaxElementName + 1] = {};
    std::size_t elementLength_ = 0;
    // Where the element name lies: in elementName_, or, for a plain tag, in
    // the document, where it is read without a copy (taken into elementName_
    // when the document is done).
    const char16_t* elementText_ = elementName_;

    // An attribute of the current tag: its name lies in the document; its
    // value too, unless it held entities, when it lies decoded in
    // decodedValues_.
    struct StoredAttribute {
        std::size_t NameStart;
        std::size_t NameLength;
        std::size_t ValueStart;
        std::size_t ValueLength;
        bool ValueDecoded;
    };
    // Emptied for each tag, keeping the storage.
    std::vector<StoredAttribute> attributes_;
    TextBuffer decodedValues_;
    std::size_t decodedLength_ = 0;
    // Attribute()'s terminated copy of a value.
    mutable TextBuffer attributeCopy_;
    // Changes whenever the attribute lists do.
    std::uint64_t attributesVersion_ = 0;
    // The last lookup: its name (when short enough to keep), the version of
    // the lists it searched, and the index found (kNotFound: none).
    static constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);
    static constexpr std::size_t kLookupNameCapacity = 64;
    mutable char16_t lookupName_[kLookupNameCapacity] = {};
    mutable std::size_t lookupNameLength_ = 0;
    mutable std::uint64_t lookupVersion_ = static_cast<std::uint64_t>(-1);
    mutable std::size_t lookupIndex_ = kNotFound;
    // Decoded texts that differ from their spans; a text that decoding would
    // not change is reported in place, from the document.
    TextBuffer text_;
    std::u16string_view currentText_;
};

}  // namespace uledger
