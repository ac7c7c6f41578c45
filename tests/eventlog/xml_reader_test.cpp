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

#include "util/filetime.h"

namespace uledger {
namespace {

using namespace std::string_view_literals;

// ASCII as is, anything else as \uXXXX, so that failures print readably.
std::string Narrow(std::u16string_view text) {
    std::string narrow;
    for (const char16_t ch : text) {
        if (ch >= 0x20 && ch < 0x7F) {
            narrow += static_cast<char>(ch);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(ch));
            narrow += escaped;
        }
    }
    return narrow;
}

std::u16string Widen(std::string_view text) {
    return std::u16string(text.begin(), text.end());
}

// Writes down every call: "<name a=v b=w>" for a tag ("</name ...>" for an end
// tag) and "name: text" for a text, with the tag's attributes at that moment
// in brackets when it has any.
class RecordingReader : public XmlReader {
  public:
    int OnTag() override {
        std::string entry = IsEndTag() ? "</" : "<";
        entry += Narrow(ElementName()) + Attributes() + ">";
        calls.push_back(entry);
        return tagsBeforeStop < 0 || static_cast<int>(++tags) < tagsBeforeStop ? 1 : 0;
    }
    int OnText() override {
        std::string entry = Narrow(ElementName());
        if (AttributeCount() > 0) {
            entry += " [" + Attributes().substr(1) + "]";
        }
        calls.push_back(entry + ": " + Narrow(CurrentText()));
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
            list.append(" ").append(Narrow(AttributeName(i))).append("=");
            list.append(Narrow(AttributeValue(i)));
        }
        return list;
    }
};

std::vector<std::string> CallsFor(std::string_view document) {
    RecordingReader reader;
    const std::u16string text = Widen(document);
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
        const std::u16string wide = Widen(text);
        std::u16string expected(wide.size() + 1, u'\0');
        expected.resize(DecodeText(expected.data(), wide.c_str(), -1, true, true));
        const std::u16string document = u"<a>" + wide + u"</a>";
        for (const bool characterScan : {false, true}) {
            Reader reader(characterScan);
            reader.Parse(document.c_str());
            EXPECT_EQ(reader.reported, expected)
                << Narrow(wide) << (characterScan ? " (character scan)" : "");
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
                        EXPECT_EQ(found, nullptr) << Narrow(name);
                    } else {
                        EXPECT_EQ(std::u16string_view(found != nullptr ? found : u"(none)"), value)
                            << Narrow(name);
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
            Record((IsEndTag() ? "</" : "<") + Narrow(ElementName()) + ">");
            return 1;
        }
        int OnText() override {
            Record(Narrow(ElementName()) + ":" + Narrow(CurrentText()));
            return 1;
        }
        std::vector<std::string> seen;

      private:
        void Record(const std::string& where) {
            // Asked twice: the second answer may come from the kept lookup.
            for (int ask = 0; ask < 2; ++ask) {
                std::u16string_view value;
                seen.push_back(where + " n=" +
                               (FindAttribute(u"n"sv, value) ? Narrow(value) : "(none)"));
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
    const std::u16string document = Widen(tag("a", 8, "1") + "t</a>u" + tag("b", 2, "2") + "v" +
                                          tag("c", -1, "") + "w</c><d>y</d>" + tag("e", 8, "3") +
                                          "z</e>");
    const std::vector<std::string> expected = {
        "<a> n=1",  "<a> n=1",  "a:t n=1",     "a:t n=1",     "</a> n=(none)", "</a> n=(none)",
        "a:u n=(none)", "a:u n=(none)", "<b> n=2", "<b> n=2", "b:v n=2",       "b:v n=2",
        "<c> n=(none)", "<c> n=(none)", "c:w n=(none)", "c:w n=(none)", "</c> n=(none)",
        "</c> n=(none)", "<d> n=(none)", "<d> n=(none)", "d:y n=(none)", "d:y n=(none)",
        "</d> n=(none)", "</d> n=(none)", "<e> n=3", "<e> n=3", "e:z n=3", "e:z n=3",
        "</e> n=(none)", "</e> n=(none)"};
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
                const std::u16string value = Widen(std::to_string(length));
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
        return u" " + Reader::Name(length) + u"='" + Widen(std::to_string(length)) + u"'";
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
                ok = AttributeName(i) == u"a" + Widen(std::to_string(i)) &&
                     AttributeValue(i) == Widen(std::to_string(i * 7));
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
    const std::u16string wide = Widen(document);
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
            const auto [shortcut, scan] = CallsBothWays(Widen(document), stop);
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
        const auto [shortcut, scan] = CallsBothWays(Widen(document), round % 3 == 0 ? 2 : -1);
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
        const std::u16string text = Widen(document);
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
        EXPECT_EQ(Decode(c.source, false, false), c.expected) << Narrow(c.source);
        EXPECT_EQ(Decode(c.source, true, false), c.expected) << Narrow(c.source);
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
            << Narrow(c.source) << " collapse " << c.collapse << " trim " << c.trim;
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
        EXPECT_EQ(std::u16string_view(destination.data(), length), source) << Narrow(source);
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

// 2024-03-01 08:15:00 UTC.
constexpr FileTime kMarch1At0815 = 133537545000000000;

TEST(ParseEventTimeTest, ConvertsToHundredNanosecondUnits) {
    struct Case {
        std::u16string_view text;
        FileTime expected;
    };
    const Case cases[] = {
        {u"2024-03-01T08:15:42.1234567Z", kMarch1At0815 + 421234567},
        {u"2024-03-01T08:15:42.5000000Z", kMarch1At0815 + 425000000},
        {u"2024-03-01T08:15:42.5", kMarch1At0815 + 425000000},  // no 'Z'
        {u"2024-03-01T08:15:42Z", kMarch1At0815 + 420000000},
        {u"2024-03-01T08:15:42.Z", kMarch1At0815 + 420000000},
        {u"2024-03-01T08:15:00.0000001Z", kMarch1At0815 + 1},
        {u"2024-03-01T08:15:59.9999999Z", kMarch1At0815 + 599999999},
        // Digits past the seventh are cut off...
        {u"2024-03-01T08:15:42.12345678999Z", kMarch1At0815 + 421234567},
        // ...after the product is taken to six decimal places.
        {u"2024-03-01T08:15:00.00000009999996Z", kMarch1At0815 + 1},
        {u"2024-03-01T08:15:00.00000009999994Z", kMarch1At0815},
        // The separators are not checked; the fields stand at fixed places.
        {u"2024/03/01 08.15.42.5Z", kMarch1At0815 + 425000000},
        {u"2017-07-12 17:16:28.214161", 131443533882141610},
        // The seconds are read as the C library reads a number.
        {u"2024-03-01T08:15: 4.2e1Z", kMarch1At0815 + 420000000},
        {u"2024-03-01T08:15:+42Z", kMarch1At0815 + 420000000},
        {u"2024-03-01T08:15:.5Z", kMarch1At0815 + 5000000},
        {u"2024-03-01T08:15:-1.5Z", kMarch1At0815 - 15000000},
        {u"2024-03-01T08:15:42,5Z", kMarch1At0815 + 420000000},  // '.' is the point
        {u"2024-03-01T08:15:xyZ", kMarch1At0815},
        {u"2024-03-01T08:15:1e999Z", kMarch1At0815},
        {u"2024-03-01T08:15:7e-999Z", kMarch1At0815},
        // Short texts: the missing fields read as zero.
        {u"2024-03-01T08:15", kMarch1At0815},
        {u"2024-03-01T08:15Z", kMarch1At0815},
        {u"2024-03-01T08:15:4", kMarch1At0815 + 40000000},
        {u"2024-03-01", kMarch1At0815 - (8 * 60 + 15) * 60 * kTicksPerSecond},
        {u"1601-01-01T00:00:00Z", 0},
    };
    for (const Case& c : cases) {
        FileTime time = 0;
        const std::u16string text(c.text);
        ParseEventTime(text.c_str(), time);
        EXPECT_EQ(time, c.expected) << Narrow(c.text);
    }
}

TEST(ParseEventTimeTest, TimesAsEventsGiveThemReadLikeAnyOtherText) {
    // Rendered events give «YYYY-MM-DDThh:mm:ss.fffffffZ»; the same time
    // without its 'Z', or with an eighth digit 0, takes the general reading.
    std::mt19937 random(2024);
    const auto number = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    for (int round = 0; round < 100000; ++round) {
        char text[40];
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%07d", number(1500, 9999),
                      number(0, 13), number(0, 32), number(0, 25), number(0, 61), number(0, 99),
                      number(0, 9999999));
        const std::u16string plain = Widen(text);
        const FileTime previous = static_cast<FileTime>(number(0, 1000000));
        FileTime canonical = previous;
        FileTime withoutZ = previous;
        FileTime eightDigits = previous;
        ParseEventTime((plain + u"Z").c_str(), canonical);
        ParseEventTime(plain.c_str(), withoutZ);
        ParseEventTime((plain + u"0Z").c_str(), eightDigits);
        ASSERT_EQ(canonical, withoutZ) << text;
        ASSERT_EQ(canonical, eightDigits) << text;
    }
}

TEST(ParseEventTimeTest, RunsOfTheSameDateReadLikeAnyOtherText) {
    // Events come in runs of one day, valid or not, with times of any hour
    // and minute (some out of range): each reads as the general reading
    // (the same text without its 'Z') reads it.
    const char* const dates[] = {"2024-03-01", "2024-03-02", "2023-02-29", "2024-13-01",
                                 "1601-01-01", "0000-00-00"};
    std::mt19937 random(14);
    const auto number = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    const char* date = dates[0];
    for (int round = 0; round < 20000; ++round) {
        if (number(0, 7) == 0) {
            date = dates[number(0, std::size(dates) - 1)];
        }
        char text[40];
        std::snprintf(text, sizeof text, "%sT%02d:%02d:%02d.%07d", date, number(0, 25),
                      number(0, 61), number(0, 99), number(0, 9999999));
        const std::u16string plain = Widen(text);
        const FileTime previous = static_cast<FileTime>(number(0, 1000000));
        FileTime canonical = previous;
        FileTime general = previous;
        ParseEventTime((plain + u"Z").c_str(), canonical);
        ParseEventTime(plain.c_str(), general);
        ASSERT_EQ(canonical, general) << text;
    }
}

TEST(ParseEventTimeTest, InvalidDateKeepsThePreviousValuePlusTheSeconds) {
    struct Case {
        std::u16string_view text;
        FileTime added;
    };
    const Case cases[] = {
        {u"2024-02-30T00:00:00Z", 0},
        {u"2023-02-29T00:00:07Z", 70000000},
        {u"2024-13-01T00:00:00Z", 0},
        {u"2024-00-01T00:00:00Z", 0},
        {u"2024-03-01T24:00:00Z", 0},
        {u"2024-03-01T08:60:00Z", 0},
        {u"1600-12-31T23:59:59Z", 590000000},
        {u"-024-03-01T08:15:42Z", 420000000},
        {u"", 0},
        {u"Z", 0},
        {u"2024", 0},
        {u"garbage", 0},
        // A five-digit year moves every field: the month reads "-1".
        {u"30827-12-31T23:59:59Z", 0},
    };
    for (const Case& c : cases) {
        const std::u16string text(c.text);
        FileTime none = 0;
        ParseEventTime(text.c_str(), none);
        EXPECT_EQ(none, c.added) << Narrow(c.text);
        EXPECT_FALSE(IsTimePresent(none)) << Narrow(c.text);

        FileTime previous = 0x123456789ABull;
        ParseEventTime(text.c_str(), previous);
        EXPECT_EQ(previous, 0x123456789ABull + c.added) << Narrow(c.text);
    }
    FileTime time = 5;
    ParseEventTime(nullptr, time);
    EXPECT_EQ(time, 5u);
}

TEST(ParseEventTimeTest, ReadsAtMost254CharactersAndNothingPastTheText) {
    // 17 + 236 zeros: the copy ends with "4", before the "2Z".
    const std::u16string longText = u"2024-03-01T08:15:" + std::u16string(236, u'0') + u"42Z";
    FileTime time = 0;
    ParseEventTime(longText.c_str(), time);
    EXPECT_EQ(time, kMarch1At0815 + 40000000);

    // Every prefix of a full time, in a block of exactly its length plus the
    // terminator, so that a read past it shows.
    const std::u16string_view full = u"2024-03-01T08:15:42.1234567Z";
    for (std::size_t length = 0; length <= full.size(); ++length) {
        const auto block = std::make_unique<char16_t[]>(length + 1);
        std::copy_n(full.begin(), length, block.get());
        block[length] = u'\0';
        FileTime prefix = 0;
        ParseEventTime(block.get(), prefix);
        if (length >= 16) {
            EXPECT_GE(prefix, kMarch1At0815) << length;
        }
    }
}

TEST(ParseEventTimeTest, SecondsRoundLikePrintingSixDecimals) {
    // Against the C library: the seconds times 10^7 printed with "%.6f",
    // whole part read back.
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int i = 0; i < 2000; ++i) {
        char seconds[40];
        // Fractions that sit near a whole unit: ...9999 followed by noise.
        std::snprintf(seconds, sizeof seconds, "%u.%07u%s%u", next() % 60, next() % 10000000,
                      i % 2 == 0 ? "99999" : "", next() % 100);
        const double value = std::strtod(seconds, nullptr);
        char printed[64];
        std::snprintf(printed, sizeof printed, "%.6f", value * 1e7);
        const FileTime expected = kMarch1At0815 + std::strtoull(printed, nullptr, 10);

        const std::u16string text = u"2024-03-01T08:15:" + Widen(seconds) + u"Z";
        FileTime time = 0;
        ParseEventTime(text.c_str(), time);
        ASSERT_EQ(time, expected) << seconds;
    }
}

TEST(ParseLenientDecimalTest, ReadsDigitsUpToTheFirstOther) {
    struct Case {
        std::u16string_view text;
        std::int32_t expected;
    };
    const Case cases[] = {
        {u"6005", 6005},
        {u"  \t 42", 42},
        {u"-12abc", -12},
        {u"+7", 7},
        {u"12 34", 12},
        {u"", 0},
        {u"abc", 0},
        {u"-", 0},
        {u"- 5", 0},
        {u"2147483647", 2147483647},
        {u"-2147483648", INT32_MIN},
        // Beyond 32 bits the value wraps around.
        {u"2147483648", INT32_MIN},
        {u"4294967297", 1},
        {u"-4294967295", 1},
        {u"00000000000000000000000000012", 12},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseLenientDecimal(c.text), c.expected) << Narrow(c.text);
    }
}

}  // namespace
}  // namespace uledger
