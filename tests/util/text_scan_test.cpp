#include "util/text_scan.h"

#include "util/char_marks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace uledger {
namespace {

// Every start position within a 16-byte block, every length up to a few
// blocks, and the wanted character at every place (or nowhere): the scans
// give what a loop over single characters gives.
TEST(TextScanTest, ScansAgreeWithACharacterLoopAtEveryAlignment) {
    // Room before and after, so that starts and ends fall anywhere in a block.
    std::vector<char16_t> block(128, u'a');
    // Ordinary characters, some of them below the wanted ones (digits, '-',
    // '.'), which the block scans see and must pass over.
    constexpr std::u16string_view kFill = u"a1-b.9:c";
    for (std::size_t start = 0; start < 16; ++start) {
        for (std::size_t length = 0; length <= 40; ++length) {
            for (std::size_t place = 0; place <= length; ++place) {
                for (std::size_t k = 0; k < block.size(); ++k) {
                    block[k] = kFill[k % kFill.size()];
                }
                char16_t* text = block.data() + start;
                text[length] = u'\0';
                // Past the end of the counted text: never seen by its scans.
                text[length + 1] = u'>';
                if (place < length) {
                    text[place] = u'>';
                }
                const std::size_t expected = place;  // '>' or the terminator
                EXPECT_EQ((FindBlankOr<u'/', u'>'>(text, 0)), expected) << start << " " << length;
                EXPECT_EQ(FindCharOrEnd(text, 0, u'>'), expected) << start << " " << length;
                EXPECT_EQ(FindEitherOrEnd(text, 0, u'>', u'#'), expected) << start << " " << length;
                EXPECT_EQ(FindEitherOrEnd(text, 0, u'#', u'>'), expected) << start << " " << length;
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

// Marks of a whole text, two sets made in one reading, answer as a search
// does from every position up to the terminator: texts starting anywhere in
// a 128-byte group, of every length over a few words, with characters on
// both sides of each set's limit and near its extras, wide ones (which are
// narrowed to bytes inside) and terminators in the characters just before
// the text, which must not end it.
TEST(TextScanTest, MarksAnswerAsTheSearchFromEveryPosition) {
    constexpr std::u16string_view kFill =
        u"ab>?c=d\u0080e\u00ff-\u7fff.\u8000 "
        u"\uffff\u013e\u7f3ef/\u003e'(<;&\u0127\u013c\uff3c\"\ufffd\uff80\uff27";
    std::vector<char16_t> buffer(400);
    CharMarks<u'>'> names;
    CharMarks<u'\'', u'<'> texts;
    for (std::size_t start = 0; start < 72; ++start) {
        for (std::size_t length = 0; length <= 200; length += (length < 70 ? 1 : 13)) {
            std::fill(buffer.begin(), buffer.end(), u'\0');
            char16_t* text = buffer.data() + start;
            for (std::size_t k = 0; k < length; ++k) {
                text[k] = kFill[(k * 7 + start) % kFill.size()];
            }
            MarkText(text, names, texts);
            for (std::size_t i = 0; i <= length; ++i) {
                ASSERT_EQ(names.Next(i), FindAtMost<u'>'>(text, i))
                    << start << " " << length << " " << i;
                std::size_t expected = i;
                while (text[expected] > u'\'' && text[expected] != u'<') {
                    ++expected;
                }
                ASSERT_EQ(texts.Next(i), expected) << start << " " << length << " " << i;
            }
        }
    }
}

#if defined(__linux__)
// Text that ends at the very end of a page, the next page unreadable: no
// scan reads past its page, wherever the text starts.
TEST(TextScanTest, ScansStopAtTheEndOfTheLastPage) {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* mapping =
        mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapping, MAP_FAILED);
    ASSERT_EQ(mprotect(static_cast<char*>(mapping) + page, page, PROT_NONE), 0);
    auto* last = reinterpret_cast<char16_t*>(static_cast<char*>(mapping) + page) - 1;
    *last = u'\0';
    for (std::size_t length = 0; length <= 24; ++length) {
        char16_t* text = last - length;
        std::fill(text, last, u'n');
        EXPECT_EQ((FindBlankOr<u'/', u'>', u'<', u'=', u'"', u'\''>(text, 0)), length);
        EXPECT_EQ(FindCharOrEnd(text, 0, u'<'), length);
        EXPECT_EQ(FindEitherOrEnd(text, 0, u'<', u'&'), length);
        EXPECT_EQ((OrdinaryRunLength<u'&'>(text, length)), length);
        EXPECT_EQ(FindCharIn(text, length, u'&'), length);
        CharMarks<u'>'> marks;
        MarkText(text, marks);
        EXPECT_EQ(marks.Next(0), length);
    }
    munmap(mapping, 2 * page);
}
#endif

}  // namespace
}  // namespace uledger
