#include "eventlog/xml_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "printable_text.h"
#include "util/text.h"

namespace uledger {
namespace {

using namespace std::string_view_literals;
using testing::PrintableText;

// Writes down every call: "<name a=v b=w>" for a tag ("</name ...>" for an end
// tag) and "name: text" for a text, with the tag's attributes at that moment
// in brackets when it has any.
class RecordingReader : public XmlReader {
  public:
    int OnTag() override {
        std::string entry = IsEndTag() ? "</" : "<";
        entry += PrintableText(ElementName()) + Attributes() + ">";
        calls.push_back(entry);
        return tagsBeforeStop < 0 || static_cast<int>(++tags) < tagsBeforeStop ? 1 : 0;
    }
    int OnText() override {
        std::string entry = PrintableText(ElementName());
        if (AttributeCount() > 0) {
            entry += " [" + Attributes().substr(1) + "]";
        }
        calls.push_back(entry + ": " + PrintableText(CurrentText()));
        return 1;
    }

    // Every tag through the character scan, without the plain-tag shortcut.
    void ScanEveryCharacter() { UseCharacterScanOnly(true); }
    void ReportOnlyAttributedTags() { ReportOnlyTagsWithAttributes(); }

    std::vector<std::string> calls;
    int tagsBeforeStop = -1;  // OnTag returns 0 for this tag (1 = the first)
    std::size_t tags = 0;

  private:
    std::string Attributes() const {
        std::string list;
        for (std::size_t i = 0; i < AttributeCount(); ++i) {
            list.append(" ").append(PrintableText(AttributeName(i))).append("=");
            list.append(PrintableText(AttributeValue(i)));
        }
        return list;
    }
};

std::vector<std::string> CallsFor(std::string_view document) {
    RecordingReader reader;
    const std::u16string text = WidenAscii(document);
    reader.Parse(text.c_str());
    return reader.calls;
}

using Calls = std::vector<std::string>;

TEST(XmlReaderTest, ReportsTagsAndTextsInDocumentOrder) {
    struct Case {
        const char* document;
        Calls expected;
    };
    const Case cases[] = {
        {"", {}},
        {"no tags at all", {}},
        // Attributes quoted, unquoted and without a value.
        {"<a p='1' q=2 r>", {"<a p=1 q=2 r=>"}},
        {"<a p=\"1\" q = '2' r/>", {"<a p=1 q=2 r=>"}},
        // A '>' or '<' inside a quoted value belongs to the value.
        {"<a href='x>y'>", {"<a href=x>y>"}},
        {"<a v='<b>'>t", {"<a v=<b>>"}},
        {"<a v=\"it's\" w='say \"hi\"'>", {"<a v=it's w=say \"hi\">"}},
        // Values are decoded but keep their blanks.
        {"<a v='&lt;b&gt;  &amp;\tc'>", {"<a v=<b>  &\\u0009c>"}},
        // Values with and without entities side by side, each its own.
        {"<a x='&lt;1' y='2' z='&amp;&#65;' w=''>", {"<a x=<1 y=2 z=&A w=>"}},
        // The text arrives with the most recent tag's name and attributes.
        {"<Data Name='x'>v</Data>", {"<Data Name=x>", "Data [Name=x]: v", "</Data>"}},
        {"<a>x</a>y<b>", {"<a>", "a: x", "</a>", "a: y", "<b>"}},
        // Blanks after '<' and after "</" are skipped; the name has no '/'.
        {"< a>< / b ><c/>", {"<a>", "</b>", "<c>"}},
        // Text before the first tag has no element name; text after the last
        // tag is never reported.
        {"  lead <a>tail", {": lead", "<a>"}},
        // Blanks trimmed, runs collapsed.
        {"<a>  a \n\t b  </a>", {"<a>", "a: a b", "</a>"}},
        {"<a> \r\n </a>", {"<a>", "</a>"}},
        // A text that decodes to nothing is still reported.
        {"<a>&nbsp;</a>", {"<a>", "a: ", "</a>"}},
        // Comments: the first "->" after the start ends one, even the second
        // dash of its own opening.
        {"<!-- x -> y -->z<b>", {": y -->z", "<b>"}},
        {"a<!-->b<c>", {": a", ": b", "<c>"}},
        {"<a><!-- <b> --></a>", {"<a>", "</a>"}},
        // Declarations are tags; the '?' before their '>' is no attribute.
        {"<?xml version='1.0' encoding='utf-8'?><Event>",
         {"<?xml version=1.0 encoding=utf-8>", "<Event>"}},
        {"<!DOCTYPE x><b>", {"<!DOCTYPE x=>", "<b>"}},
        // Unfinished tags, quotes and comments swallow the rest.
        {"<a x='1'", {}},
        {"<a>text<b", {"<a>", "a: text"}},
        {"<a v='x>text<b>", {}},
        {"<a>t<!-- never closed <b>", {"<a>", "a: t"}},
        // A '<' inside a tag reports the text pending since the last '>' again.
        {"x<a<b>", {": x", "a: x<a", "<b>"}},
        // Quote characters in odd places.
        {"<a b 'c'>", {"<a b= 'c'=>"}},
        {"<a =v>", {"<a =v>"}},
        {"<a x=1'2>", {"<a x=1'2>"}},
        {"<>t</>", {"<>", ": t", "</>"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CallsFor(c.document), c.expected) << c.document;
    }
}

// Texts with blanks are reported as DecodeText gives them collapsed and
// trimmed, whether they are taken from the document as they stand (words
// with lone spaces between them) or decoded.
TEST(XmlReaderTest, TextsWithBlanksAreReportedCollapsedAndTrimmed) {
    const std::string texts[] = {
        "one two",
        "a b c d e f g h i j k l m n o p q r s t u v w x y z",
        "Windows Update Service",
        "a  b",
        "a\tb",
        "a \tb",
        "a\t b",
        "a\nb c",
        "a b\r\n",
        " a b",
        "a b ",
        "  a  b  ",
        "x &amp; y",
        "x &#32; y",
        "a b&lt;",
        "&nbsp;a b",
        std::string(40, 'w') + " " + std::string(40, 'v'),
        std::string(40, 'w') + "  " + std::string(40, 'v'),
    };
    class Reader : public XmlReader {
      public:
        explicit Reader(bool characterScan) { UseCharacterScanOnly(characterScan); }
        int OnText() override {
            reported = CurrentText();
            return 1;
        }
        std::u16string reported;
    };
    for (const std::string& text : texts) {
        const std::u16string wide = WidenAscii(text);
        std::u16string expected(wide.size() + 1, u'\0');
        expected.resize(DecodeText(expected.data(), wide.c_str(), -1, true, true));
        const std::u16string document = u"<a>" + wide + u"</a>";
        for (const bool characterScan : {false, true}) {
            Reader reader(characterScan);
            reader.Parse(document.c_str());
            EXPECT_EQ(reader.reported, expected)
                << PrintableText(wide) << (characterScan ? " (character scan)" : "");
        }
    }
}

TEST(XmlReaderTest, AttributeFindsTheFirstMatchIgnoringCase) {
    struct Probe {
        std::u16string name;
        const char16_t* value;  // nullptr: absent
    };
    class Reader : public XmlReader {
      public:
        int OnTag() override {
            if (ElementName() == u"a") {
                for (const auto& [name, value] : probes) {
                    const char16_t* found = Attribute(name);
                    if (value == nullptr) {
                        EXPECT_EQ(found, nullptr) << PrintableText(name);
                    } else {
                        EXPECT_EQ(std::u16string_view(found != nullptr ? found : u"(none)"), value)
                            << PrintableText(name);
                    }
                }
                ++checked;
            } else {
                // The next tag starts with no attributes.
                EXPECT_EQ(AttributeCount(), 0u);
                EXPECT_EQ(Attribute(u"name"), nullptr);
            }
            return 1;
        }
        std::vector<Probe> probes;
        int checked = 0;
    };
    Reader reader;
    reader.probes = {{u"name", u"first"}, {u"NAME", u"first"}, {u"Empty", u""},
                     {u"nam", nullptr},   {u"names", nullptr}, {u"", nullptr}};
    reader.Parse(u"<a Name='first' name='second' empty=''><b>");
    EXPECT_EQ(reader.checked, 1);
}

// A lookup answers for the tag being reported, also where a long list keeps
// its last lookup: through end tags, tags without attributes and long lists
// that hold the name elsewhere or not at all.
TEST(XmlReaderTest, RepeatedLookupsFollowTheCurrentTag) {
    class Reader : public XmlReader {
      public:
        explicit Reader(bool characterScan) { UseCharacterScanOnly(characterScan); }
        int OnTag() override {
            Record((IsEndTag() ? "</" : "<") + PrintableText(ElementName()) + ">");
            return 1;
        }
        int OnText() override {
            Record(PrintableText(ElementName()) + ":" + PrintableText(CurrentText()));
            return 1;
        }
        std::vector<std::string> seen;

      private:
        void Record(const std::string& where) {
            // Asked twice: the second answer may come from the kept lookup.
            for (int ask = 0; ask < 2; ++ask) {
                std::u16string_view value;
                seen.push_back(where + " n=" +
                               (FindAttribute(u"n"sv, value) ? PrintableText(value) : "(none)"));
            }
        }
    };
    // Nine attributes make a long list.
    const auto tag = [](std::string name, int place, std::string value) {
        std::string text = "<" + name;
        for (int i = 0; i < 9; ++i) {
            text += i == place ? " n='" + value + "'" : " x" + std::to_string(i) + "='0'";
        }
        return text + ">";
    };
    const std::u16string document =
        WidenAscii(tag("a", 8, "1") + "t</a>u" + tag("b", 2, "2") + "v" + tag("c", -1, "") +
                   "w</c><d>y</d>" + tag("e", 8, "3") + "z</e>");
    const std::vector<std::string> expected = {
        "<a> n=1",       "<a> n=1",       "a:t n=1",       "a:t n=1",       "</a> n=(none)",
        "</a> n=(none)", "a:u n=(none)",  "a:u n=(none)",  "<b> n=2",       "<b> n=2",
        "b:v n=2",       "b:v n=2",       "<c> n=(none)",  "<c> n=(none)",  "c:w n=(none)",
        "c:w n=(none)",  "</c> n=(none)", "</c> n=(none)", "<d> n=(none)",  "<d> n=(none)",
        "d:y n=(none)",  "d:y n=(none)",  "</d> n=(none)", "</d> n=(none)", "<e> n=3",
        "<e> n=3",       "e:z n=3",       "e:z n=3",       "</e> n=(none)", "</e> n=(none)"};
    for (const bool characterScan : {false, true}) {
        Reader reader(characterScan);
        reader.Parse(document.c_str());
        EXPECT_EQ(reader.seen, expected) << (characterScan ? "character scan" : "plain tags");
    }
}

TEST(XmlReaderTest, AttributeNamesOfEveryLengthAreComparedWhole) {
    // Names of one to eleven characters, each looked for as it stands, with
    // one character changed at every place, and with every letter's case
    // turned: only the first and the last find it. The names stand in a
    // short list (two per tag) and in a long one (all in one tag).
    class Reader : public XmlReader {
      public:
        int OnTag() override {
            for (std::size_t length = 1; length <= 11; ++length) {
                const std::u16string name = Name(length);
                std::u16string_view found;
                if (!FindAttribute(name, found)) {
                    continue;
                }
                const std::u16string value = WidenAscii(std::to_string(length));
                EXPECT_EQ(found, value) << length;
                for (std::size_t at = 0; at < length; ++at) {
                    std::u16string changed = name;
                    changed[at] = u'z';
                    EXPECT_FALSE(FindAttribute(changed, found)) << length << " at " << at;
                }
                std::u16string upper = name;
                for (char16_t& ch : upper) {
                    ch = static_cast<char16_t>(ch - u'a' + u'A');
                }
                EXPECT_TRUE(FindAttribute(upper, found) && found == value) << length;
                ++checked;
            }
            return 1;
        }
        static std::u16string Name(std::size_t length) {
            std::u16string name;
            for (std::size_t i = 0; i < length; ++i) {
                name += static_cast<char16_t>(u'a' + i);
            }
            return name;
        }
        int checked = 0;
    };
    const auto attribute = [](std::size_t length) {
        return u" " + Reader::Name(length) + u"='" + WidenAscii(std::to_string(length)) + u"'";
    };
    std::u16string document;
    std::u16string all = u"<all";
    for (std::size_t length = 1; length <= 11; ++length) {
        document += u"<e" + attribute(length) + (length < 11 ? attribute(length + 1) : u"") + u"/>";
        all += attribute(length);
    }
    document += all + u"/>";
    Reader reader;
    reader.Parse(document.c_str());
    // Two names found in each short list but the last, eleven in the long one.
    EXPECT_EQ(reader.checked, 10 * 2 + 1 + 11);
}

TEST(XmlReaderTest, OnTagReturningZeroStopsRightAfterThatTag) {
    RecordingReader reader;
    reader.tagsBeforeStop = 2;
    reader.Parse(u"<a>1<b>2<c>3</c><d>");
    EXPECT_EQ(reader.calls, (Calls{"<a>", "a: 1", "<b>"}));

    // The next document is read in full again.
    reader.calls.clear();
    reader.tagsBeforeStop = -1;
    reader.Parse(u"<a>1<b>");
    EXPECT_EQ(reader.calls, (Calls{"<a>", "a: 1", "<b>"}));
}

TEST(XmlReaderTest, ElementNameIsCutTo1023Characters) {
    for (const std::size_t length : {1022u, 1023u, 1024u, 2000u}) {
        class Reader : public XmlReader {
          public:
            int OnTag() override {
                names.emplace_back(ElementName());
                const char16_t* x = Attribute(u"x");
                values.emplace_back(x != nullptr ? x : u"(none)");
                return 1;
            }
            std::vector<std::u16string> names;
            std::vector<std::u16string> values;
        };
        Reader reader;
        const std::u16string name(length, u'n');
        const std::u16string document = u"<" + name + u" x='1'></" + name + u">";
        reader.Parse(document.c_str());
        ASSERT_EQ(reader.names.size(), 2u) << length;
        const std::size_t kept = std::min<std::size_t>(length, 1023);
        EXPECT_EQ(reader.names[0], name.substr(0, kept)) << length;
        EXPECT_EQ(reader.names[1], name.substr(0, kept)) << length;
        EXPECT_EQ(reader.values[0], u"1") << length;
    }
}

// The name of the last tag stays readable after the document is gone, for a
// plain tag and for one that the character scan reads.
TEST(XmlReaderTest, TheLastElementNameOutlivesItsDocument) {
    for (const std::u16string_view last : {u"<plain-name/>"sv, u"<scanned-name x=1>"sv}) {
        XmlReader reader;
        std::u16string document = u"<a>" + std::u16string(last);
        reader.Parse(document.c_str());
        std::fill(document.begin(), document.end(), u'#');
        const std::u16string_view expected = last.substr(1, last.find_first_of(u" /", 1) - 1);
        EXPECT_EQ(reader.ElementName(), expected);
    }
}

TEST(XmlReaderTest, NothingSurvivesFromOneDocumentToTheNext) {
    RecordingReader reader;
    reader.Parse(u"<a x='1'>t<b y='2' <c");
    reader.calls.clear();
    // The unfinished tag and its attributes are gone; the text starts afresh.
    reader.Parse(u"u<d>");
    EXPECT_EQ(reader.calls, (Calls{": u", "<d>"}));
    EXPECT_EQ(reader.AttributeCount(), 0u);

    reader.calls.clear();
    reader.Parse(u"");
    reader.Parse(nullptr);
    EXPECT_TRUE(reader.calls.empty());
    EXPECT_EQ(reader.ElementName(), u"");
}

TEST(XmlReaderTest, ManyAttributesAndLongTextsAreKept) {
    class Reader : public XmlReader {
      public:
        int OnTag() override {
            if (IsEndTag()) {
                return 1;
            }
            count = AttributeCount();
            ok = true;
            for (std::size_t i = 0; i < count && ok; ++i) {
                ok = AttributeName(i) == u"a" + WidenAscii(std::to_string(i)) &&
                     AttributeValue(i) == WidenAscii(std::to_string(i * 7));
            }
            return 1;
        }
        int OnText() override {
            text = CurrentText();
            return 1;
        }
        std::size_t count = 0;
        bool ok = false;
        std::u16string text;
    };
    std::string document = "<e";
    for (int i = 0; i < 5000; ++i) {
        document += " a" + std::to_string(i) + "='" + std::to_string(i * 7) + "'";
    }
    document += ">" + std::string(100000, 'x') + "</e>";
    Reader reader;
    const std::u16string wide = WidenAscii(document);
    reader.Parse(wide.c_str());
    EXPECT_EQ(reader.count, 5000u);
    EXPECT_TRUE(reader.ok);
    EXPECT_EQ(reader.text, std::u16string(100000, u'x'));
}

TEST(XmlReaderTest, RepeatedTextFromALessThanInsideATagIsBounded) {
    // Each '<' in the unfinished tag reports the text since "<a>" again; the
    // reports stop once they have cost about a million characters more than
    // the document, so this takes moments rather than minutes.
    class Reader : public XmlReader {
      public:
        int OnText() override {
            ++reports;
            characters += CurrentText().size();
            return 1;
        }
        std::size_t reports = 0;
        std::size_t characters = 0;
    };
    const std::u16string document = u"<a>x<b" + std::u16string(200000, u'<') + u">y<c>";
    Reader reader;
    reader.Parse(document.c_str());
    EXPECT_GT(reader.reports, 100u);
    EXPECT_LE(reader.characters, document.size() + XmlReader::kRepeatedTextBudget);

    // Texts that follow each other are all reported, however many there are.
    std::u16string many;
    for (int i = 0; i < 100000; ++i) {
        many += u"<t>0123456789";
    }
    reader.reports = 0;
    reader.characters = 0;
    reader.Parse(many.c_str());
    EXPECT_EQ(reader.reports, 99999u);  // the text after the last tag is never reported
    EXPECT_EQ(reader.characters, 999990u);
}

// The calls for document with the shortcut for plain tags and without it,
// stopping at the given tag (-1: never).
std::pair<Calls, Calls> CallsBothWays(const std::u16string& document, int tagsBeforeStop) {
    RecordingReader shortcut;
    RecordingReader scan;
    scan.ScanEveryCharacter();
    shortcut.tagsBeforeStop = scan.tagsBeforeStop = tagsBeforeStop;
    shortcut.Parse(document.c_str());
    scan.Parse(document.c_str());
    return {shortcut.calls, scan.calls};
}

TEST(XmlReaderTest, PlainTagShortcutMakesTheCallsOfTheCharacterScan) {
    const char* const documents[] = {
        "<Event xmlns='http://schemas.microsoft.com/win/2004/08/events/event'><System>"
        "<Provider Name='EventLog' Guid='{fc65ddd8-d6ef-4962-83d5-6e5cfe9ce148}' "
        "EventSourceName=\"EventLog\"/><EventID Qualifiers='32768'>6005</EventID>"
        "<TimeCreated SystemTime='2024-03-01T08:15:42.5000000Z'/><Security/></System>"
        "<EventData><Data Name='a'>x &amp; y</Data><Data>  </Data></EventData></Event>",
        // Shapes the shortcut leaves to the scan, next to plain ones.
        "< a>",
        "<a >",
        "</a >",
        "</ a>",
        "<a/ >",
        "<a / >",
        "<a  b='1'  />",
        "<a\tb='1'\n>",
        "<a b = '1'>",
        "<a b='1'c='2'>",
        "<a b=1>",
        "<a b>",
        "<a b='1' c>",
        "<a 1='x' B='y'>",
        "<a b='x>y' c=\"'\">",
        "<a b='<c>'>",
        "<a b='unclosed>",
        "<a b=\"x'>",
        "<a=b>",
        "<a'b>",
        "<a\"b='1'>",
        "<?xml version='1.0'?><r/>",
        "<!DOCTYPE r><r/>",
        "<![CDATA[x]]>",
        "<!-- c --><a/>",
        "</a/>",
        "<>",
        "</>",
        "<a b='1'/",
        "<a b='&lt;&#65;'>",
        "<a b='x&amp;' c='&' d=\"&&quot;\" e='y'>",
        "t<a>u</a>v",
        "<a b=''>",
        "<a b='' c=\"\">",
        "<a>\t x \n</a>",
        // End tags after the start tag they may close.
        "<Name>t</Name>",
        "<Name>t</NameX>",
        "<Name>t</Nam>",
        "<Name>t</Name1>",
        "<Name>t</Na e>",
        "<Name>t</Na/e>",
        "<Name>t</Nxme>",
        "<Name>t</Namx>",
        "<Name>t</Nam >",
        "<Name>t</Nam/>",
        "<Name>t</Xame>",
        "<a.b >t</a.b>",
        "<Name>t</Name >",
        "<Name>t</name>",
        "<Name>t</Name",
        "<Name>t</Na",
        "<Name/>t</Name>",
        "<Name a='1'>t</Name>",
        "<Name>t</Name></Name>",
        "<A><B>x</B></A>",
        "<Fifteen_chars__>t</Fifteen_chars__>",
        "<Sixteen_chars___>t</Sixteen_chars___>",
        "<AVeryLongElementNameOfManyCharacters>t</AVeryLongElementNameOfManyCharacters>",
        // Texts between plain tags: one word, with blanks, with entities.
        "<a>6005</a><b>0x8000000000000000</b><c>DESKTOP-BH8M3AF</c>",
        "<a>Multiprocessor Free</a><b> x</b><c>x </c><d>x\ty</d><e>\n</e>",
        "<a>x&amp;y</a><b>&lt;</b><c>&nbsp;</c><d>&</d><e>a;b&c</e>",
        "<a>a_word_of_more_than_sixteen_characters</a><b>and then some words</b>",
        "<a>a_word_of_more_than_sixteen_characters followed_by_another</a>",
        "<a>x</a>y<b>z",
    };
    for (const char* document : documents) {
        for (const int stop : {-1, 1, 2}) {
            const auto [shortcut, scan] = CallsBothWays(WidenAscii(document), stop);
            EXPECT_EQ(shortcut, scan) << document << " stop " << stop;
        }
    }

    // Documents of random pieces, many of them near-plain tags.
    const char* const pieces[] = {"<",   ">",  "/",  "'",    "\"",   "=",     " ",
                                  "\t",  "a",  "Bc", "?",    "!",    "&amp;", "<!--",
                                  "-->", "</", "/>", "='v'", "<Bc>", "</Bc>"};
    std::mt19937 random(12345);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> length(1, 40);
    for (int round = 0; round < 20000; ++round) {
        std::string document;
        for (int n = length(random); n > 0; --n) {
            document += pieces[pick(random)];
        }
        const auto [shortcut, scan] = CallsBothWays(WidenAscii(document), round % 3 == 0 ? 2 : -1);
        ASSERT_EQ(shortcut, scan) << document;
    }
}

// The shortcut reads blocks of characters where they lie within one page:
// documents placed so that their tags cross a page boundary at every place
// make the same calls as the scan.
TEST(XmlReaderTest, AReaderOfAttributesIsToldOfTagsThatHaveSome) {
    // Both ways of reading a tag leave out the same tags: those without an
    // attribute, also where the one they had is dropped ("1='x'"). The
    // texts are reported as before.
    const std::string document =
        "<a><b x='1'/><c y=\"2\">t</c><d/><e z><f 1='x'>u</f></a><g w='&amp;'>";
    const Calls expected = {"<b x=1>", "<c y=2>", "c [y=2]: t", "<e z=>", "f: u", "<g w=&>"};
    for (const bool scanOnly : {false, true}) {
        RecordingReader reader;
        reader.ReportOnlyAttributedTags();
        if (scanOnly) {
            reader.ScanEveryCharacter();
        }
        const std::u16string text = WidenAscii(document);
        reader.Parse(text.c_str());
        EXPECT_EQ(reader.calls, expected) << scanOnly;
    }
}

TEST(XmlReaderTest, PlainTagShortcutWorksAcrossPageBoundaries) {
    const std::u16string document =
        u"<EventRecordID>42</EventRecordID><Computer>PC</Computer><Data Name='x'>y</Data>";
    constexpr std::size_t kPage = 4096;
    constexpr std::size_t kPageChars = kPage / sizeof(char16_t);
    // Three pages hold two whole ones from a page boundary on.
    std::vector<char16_t> storage(3 * kPageChars);
    const auto address = reinterpret_cast<std::uintptr_t>(storage.data());
    char16_t* const page = storage.data() + ((kPage - address % kPage) % kPage) / sizeof(char16_t);
    for (std::size_t before = 1; before <= document.size() + 1; ++before) {
        // The page boundary falls before character number before.
        char16_t* const start = page + kPageChars - before;
        std::copy(document.begin(), document.end(), start);
        start[document.size()] = u'\0';
        RecordingReader shortcut;
        RecordingReader scan;
        scan.ScanEveryCharacter();
        shortcut.Parse(start);
        scan.Parse(start);
        ASSERT_EQ(shortcut.calls, scan.calls) << "boundary before character " << before;
    }
}

}  // namespace
}  // namespace uledger
