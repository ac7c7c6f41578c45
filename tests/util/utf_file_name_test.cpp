#include <gtest/gtest.h>

#include <string>

#include "util/utf.h"

namespace uledger {
namespace {

TEST(FileNames, EveryByteSequenceComesBackUnchanged) {
    const struct {
        std::string Name;
        std::u16string Text;
    } cases[] = {
        {"plain.evtx", u"plain.evtx"},
        {"caf\xC3\xA9 \xF0\x9F\x98\x80", u"caf\u00E9 \U0001F600"},
        {"x\xFF.tsv", u"x\xDCFF.tsv"},
        {"\x80\xBF", u"\xDC80\xDCBF"},
        // A sequence that starts well and breaks off: each byte for itself.
        {"\xE2\x82"
         "a",
         u"\xDCE2\xDC82"
         u"a"},
        {"\xF0\x9F\x98", u"\xDCF0\xDC9F\xDC98"},
        // Surrogates and overlong forms are not UTF-8.
        {"\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},
        {"\xC0\xAF", u"\xDCC0\xDCAF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FromFileName(c.Name), c.Text) << c.Name;
        EXPECT_EQ(ToFileName(c.Text), c.Name) << c.Name;
    }
}

TEST(FileNames, SurrogatesThatStandForNoByteStayReplaced) {
    // Lone surrogates outside U+DC80-U+DCFF, and a pair, are text.
    EXPECT_EQ(ToFileName(u"\xD800"
                         u"a\xDC41"),
              "\xEF\xBF\xBD"
              "a\xEF\xBF\xBD");
    EXPECT_EQ(ToFileName(u"\xD83D\xDE00"), "\xF0\x9F\x98\x80");
    // Text stays as it was: ill-formed input is replaced there.
    EXPECT_EQ(FromUtf8("x\xFF"), u"x\uFFFD");
}

}  // namespace
}  // namespace uledger
