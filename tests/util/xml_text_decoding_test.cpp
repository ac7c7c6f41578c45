// DecodeText: entity and character references, the collapse and trim of
// blanks, and reading nothing past the count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "printable_text.h"
#include "util/event_xml_text.h"
#include "util/filetime.h"
#include "util/text.h"

namespace uledger {
namespace {

using testing::PrintableText;

std::u16string Decode(std::u16string_view source, bool collapse, bool trim) {
    // Room for exactly the length plus one, with guards behind it.
    std::vector<char16_t> destination(source.size() + 1 + 4, u'#');
    const std::size_t length =
        DecodeText(destination.data(), source.data(), static_cast<std::ptrdiff_t>(source.size()),
                   collapse, trim);
    EXPECT_LE(length, source.size());
    EXPECT_EQ(destination[length], u'\0');
    for (std::size_t i = source.size() + 1; i < destination.size(); ++i) {
        EXPECT_EQ(destination[i], u'#') << "written past the room";
    }
    return std::u16string(destination.data(), length);
}

TEST(DecodeTextTest, Entities) {
    struct Case {
        std::u16string_view source;
        std::u16string_view expected;
    };
    const Case cases[] = {
        {u"&amp;&lt;&gt;&quot;&apos;", u"&<>\"'"},
        {u"&AMP;&Lt;&gT;&QUOT;&Apos;", u"&<>\"'"},
        {u"&nbsp;", u" "},  // a plain space, not U+00A0
        {u"&amp;lt;", u"&lt;"},
        {u"&&amp;&", u"&&&"},
        {u"&#65;&#x41;&#X41;&#065;", u"AAAA"},
        {u"&#xE9;&#xe9;", u"\u00E9\u00E9"},
        {u"&#x20AC;", u"&#x20AC;"},              // four hexadecimal digits are too many
        {u"&#65535;&#99999;", u"\uFFFF\u869F"},  // kept to 16 bits
        {u"&#123456;", u"&#123456;"},            // six decimal digits are too many
        {u"&foo;&amp &#65 &#; &#x; &", u"&foo;&amp &#65 &#; &#x; &"},
        // Digits that are not digits of their base.
        {u"&#x4G;&#6a;&#-5;&#x;&#x 1;", u"&#x4G;&#6a;&#-5;&#x;&#x 1;"},
        {u"&#x;41;", u"&#x;41;"},
        {u"a&b;c", u"a&b;c"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Decode(c.source, false, false), c.expected) << PrintableText(c.source);
        EXPECT_EQ(Decode(c.source, true, false), c.expected) << PrintableText(c.source);
    }
}

TEST(DecodeTextTest, CollapseAndTrim) {
    struct Case {
        std::u16string_view source;
        bool collapse;
        bool trim;
        std::u16string_view expected;
    };
    const Case cases[] = {
        {u"  a \n\t b  ", true, true, u"a b"},
        {u"  a \n\t b  ", true, false, u" a b "},
        {u"  a \n\t b  ", false, true, u"  a \n\t b "},  // one trailing space only
        {u"  a \n\t b  ", false, false, u"  a \n\t b  "},
        {u" ", true, true, u""},
        {u"\t\r\n", true, true, u""},
        {u"\t\r\n", true, false, u" "},
        {u"a\x01\x1F\x20\x21", true, true, u"a !"},
        // Entity-made spaces take no part in collapsing; only the very last
        // space goes with trim.
        {u"a&nbsp; b", true, true, u"a  b"},
        {u"a &nbsp;b", true, true, u"a  b"},
        {u"&nbsp;a", true, true, u" a"},
        {u" &nbsp;a", true, true, u" a"},
        {u"a&nbsp;", true, true, u"a"},
        {u"a&nbsp;&nbsp;", true, true, u"a "},
        {u"a&#32;&#9;", true, true, u"a \t"},
        {u"a&#9; ", true, true, u"a\t"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Decode(c.source, c.collapse, c.trim), c.expected)
            << PrintableText(c.source) << " collapse " << c.collapse << " trim " << c.trim;
    }
}

TEST(DecodeTextTest, ReadsNothingPastItsCount) {
    // Sources in blocks of exactly their length, without a terminator: an
    // entity that would need the characters behind them stays text.
    for (const std::u16string_view source :
         {u"&", u"&a", u"&am", u"&amp", u"&#", u"&#x", u"&#x4", u"&#12", u"&#1234", u"a&nbsp"}) {
        const auto block = std::make_unique<char16_t[]>(source.size());
        std::copy(source.begin(), source.end(), block.get());
        std::vector<char16_t> destination(source.size() + 1);
        const std::size_t length =
            DecodeText(destination.data(), block.get(), static_cast<std::ptrdiff_t>(source.size()),
                       true, true);
        EXPECT_EQ(std::u16string_view(destination.data(), length), source) << PrintableText(source);
    }
    // Only the first count characters are read, whatever follows.
    char16_t out[8];
    EXPECT_EQ(DecodeText(out, u"&amp;", 4, false, false), 4u);
    EXPECT_EQ(std::u16string_view(out), u"&amp");
    EXPECT_EQ(DecodeText(out, u"&amp;", 0, false, false), 0u);
    EXPECT_EQ(out[0], u'\0');
    // A negative count reads up to the terminator.
    EXPECT_EQ(DecodeText(out, u" &lt;x ", -1, true, true), 2u);
    EXPECT_EQ(std::u16string_view(out), u"<x");
}

}  // namespace
}  // namespace uledger
