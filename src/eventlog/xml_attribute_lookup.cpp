// The lookup of the current tag's attributes by name (Attribute,
// FindAttribute), which the readers of events call for every field. It
// relies on the list of attributes that the character scan and the plain-tag
// shortcut store alike (xml_character_scan.cpp, xml_plain_tags.cpp), and on
// attributesVersion_ changing whenever that list does.
#include <algorithm>
#include <cstddef>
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

bool XmlReader::FindAttribute(std::u16string_view name, std::u16string_view& value) const {
    // A few attributes are searched at once; only longer lists keep the
    // lookup.
    constexpr std::size_t kShortList = 8;
    if (attributes_.size() > kShortList) {
        return FindAttributeInLongList(name, value);
    }
    for (std::size_t index = 0; index < attributes_.size(); ++index) {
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
