#include "util/text_scan.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace uledger {
namespace {

// Every start position within a 16-byte block, every length up to a few
// blocks, and the wanted character at every place (or nowhere): the scans
// give what a loop over single characters gives.
TEST(TextScanTest, ScansAgreeWithACharacterLoopAtEveryAlignment) {
    // Room before and after, so that starts and ends fall anywhere in a block.
    std::vector<char16_t> block(128, u'a');
    for (std::size_t start = 0; start < 16; ++start) {
        for (std::size_t length = 0; length <= 40; ++length) {
            for (std::size_t place = 0; place <= length; ++place) {
                std::fill(block.begin(), block.end(), u'a');
                char16_t* text = block.data() + start;
                text[length] = u'\0';
                if (place < length) {
                    text[place] = u'>';
                }
                const std::size_t expected = place;  // '>' or the terminator
                EXPECT_EQ((FindBlankOr<u'/', u'>'>(text, 0)), expected) << start << " " << length;
                EXPECT_EQ(FindCharOrEnd(text, 0, u'>'), expected) << start << " " << length;
                EXPECT_EQ((OrdinaryRunLength<u'>'>(text, length)), std::min(place, length));
                EXPECT_EQ(FindCharIn(text, length, u'>'), std::min(place, length));
                // Scans that begin past the start see only what follows.
                if (length > 0) {
                    EXPECT_EQ(FindCharOrEnd(text, length, u'>'), length);
                }
            }
        }
    }
}

TEST(TextScanTest, BlanksAndTheTerminatorEndEveryRun) {
    const char16_t text[] = u"name\u0001rest\u0020x\tend";
    EXPECT_EQ((FindBlankOr<>(text, 0)), 4u);
    EXPECT_EQ((FindBlankOr<>(text, 5)), 9u);
    EXPECT_EQ((FindBlankOr<>(text, 10)), 11u);
    EXPECT_EQ((FindBlankOr<>(text, 12)), 15u);  // the terminator
    EXPECT_EQ((OrdinaryRunLength<u'&'>(u"ab&cd", 5)), 2u);
    EXPECT_EQ((OrdinaryRunLength<u'&'>(u"abcdefghijk l", 13)), 11u);
    // Characters above 0x7F are ordinary; 0xFFFF is no blank.
    const char16_t wide[] = u"\u00e9\u20ac\uffff\u0100x";
    EXPECT_EQ((FindBlankOr<u'x'>(wide, 0)), 4u);
}

}  // namespace
}  // namespace uledger
