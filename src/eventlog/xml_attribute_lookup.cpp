// The lookup of the current tag's attributes by name (Attribute,
// FindAttribute), which the readers of events call for every field. It
// relies on the list of attributes that the character scan and the plain-tag
// shortcut store alike (xml_character_scan.cpp, xml_plain_tags.cpp), and on
// attributesVersion_ changing whenever that list does.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "eventlog/xml_reader.h"
#include "util/text.h"

namespace uledger {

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

}  // namespace uledger
