/*
 * Checks how EventXmlReader turns the XML text of one event into the RenderedEvent that the reader
 * itself holds. Read clears that event, parses a document and returns a reference to it; FieldText
 * and ListTexts then give the stored characters in a form that can be compared. Three full
 * documents cover typical events, while the tables feed bare fragments, as the reader asks for
 * neither a root element nor well-formed input. Parse leaves a field alone when it finds no usable
 * value, so clearing has to come first, and a returned reference shows whatever that reader parsed
 * last.
 */
#include "eventlog/event_xml_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "eventlog/rendered_event.h"
#include "util/filetime.h"
#include "util/text.h"

namespace uledger {
namespace {

using Texts = std::vector<std::u16string>;

// Copies each view into a string of its own, so a whole list can be compared with == and no longer
// depends on the list's pool, which the next parse reuses.
Texts ListTexts(const StringList& list) {
    Texts texts;
    for (std::size_t i = 0; i < list.Count; ++i) {
        texts.emplace_back(list.View(i));
    }
    return texts;
}

// Reads document into a cleared event.
const RenderedEvent& Read(EventXmlReader& reader, std::u16string_view document) {
    // Parse takes a pointer without a length, and a string_view need not end in a terminator,
    // hence the copy. It is gone when Read returns, so the event must own every text the tests
    // look at afterwards.
    const std::u16string text(document);
    reader.Event().Clear();
    reader.Parse(text.c_str());
    return reader.Event();
}

// As the event log renders events: no blanks between tags, single quotes.
constexpr std::u16string_view kStart6005 =
    u"<Event xmlns='http://schemas.microsoft.com/win/2004/08/events/event'><System>"
    u"<Provider Name='EventLog' Guid='{b0aa8734-56f7-41cc-b2f4-de228e98b946}' "
    u"EventSourceName='EventLog'/>"
    u"<EventID Qualifiers='32768'>6005</EventID><Version>0</Version><Level>4</Level>"
    u"<Task>0</Task><Opcode>0</Opcode><Keywords>0x80000000000000</Keywords>"
    u"<TimeCreated SystemTime='2024-03-01T08:15:42.1234567Z'/>"
    u"<EventRecordID>51234</EventRecordID><Correlation/>"
    u"<Execution ProcessID='712' ThreadID='716'/><Channel>System</Channel>"
    u"<Computer>DESKTOP-7Q3K1M2</Computer><Security/></System>"
    u"<EventData><Data></Data><Data>10.0</Data><Data>19045</Data>"
    u"<Binary>E80703000500010008000F002A007B00</Binary></EventData></Event>";

// Seven Data items, the sixth of them empty, and an &amp; in the third: the input for renumbering
// and for decoding entities within a full event.
constexpr std::u16string_view kShutdown1074 =
    u"<Event xmlns='http://schemas.microsoft.com/win/2004/08/events/event'><System>"
    u"<Provider Name='User32' Guid='{b0aa8734-56f7-41cc-b2f4-de228e98b946}' "
    u"EventSourceName='User32'/>"
    u"<EventID Qualifiers='32768'>1074</EventID><Version>0</Version><Level>4</Level>"
    u"<Task>0</Task><Opcode>0</Opcode><Keywords>0x8080000000000000</Keywords>"
    u"<TimeCreated SystemTime='2024-03-01T21:03:17.0412276Z'/>"
    u"<EventRecordID>51301</EventRecordID><Correlation/>"
    u"<Execution ProcessID='1128' ThreadID='5904'/><Channel>System</Channel>"
    u"<Computer>DESKTOP-7Q3K1M2</Computer><Security UserID='S-1-5-18'/></System>"
    u"<EventData><Data>C:\\Windows\\system32\\winlogon.exe (DESKTOP-7Q3K1M2)</Data>"
    u"<Data>DESKTOP-7Q3K1M2</Data><Data>Operating System: Upgrade (Planned) &amp; restart</Data>"
    u"<Data>0x80020003</Data><Data>restart</Data><Data></Data>"
    u"<Data>NT AUTHORITY\\SYSTEM</Data></EventData></Event>";

// Nine named Data items, of which CsEntryScenarioInstanceId is empty. Unlike the two events
// before, the Provider has no EventSourceName and the EventID no Qualifiers.
constexpr std::u16string_view kKernelPower41 =
    u"<Event xmlns='http://schemas.microsoft.com/win/2004/08/events/event'><System>"
    u"<Provider Name='Microsoft-Windows-Kernel-Power' "
    u"Guid='{331c3b3a-2005-44c2-ac5e-77220c37d6b4}'/>"
    u"<EventID>41</EventID><Version>8</Version><Level>1</Level><Task>63</Task>"
    u"<Opcode>0</Opcode><Keywords>0x8000400000000002</Keywords>"
    u"<TimeCreated SystemTime='2024-03-02T06:40:05.5003811Z'/>"
    u"<EventRecordID>51340</EventRecordID><Correlation/>"
    u"<Execution ProcessID='4' ThreadID='8'/><Channel>System</Channel>"
    u"<Computer>DESKTOP-7Q3K1M2</Computer><Security UserID='S-1-5-18'/></System>"
    u"<EventData><Data Name='BugcheckCode'>0</Data><Data Name='BugcheckParameter1'>0x0</Data>"
    u"<Data Name='SleepInProgress'>0</Data><Data Name='PowerButtonTimestamp'>0</Data>"
    u"<Data Name='BootAppStatus'>0</Data><Data Name='Checkpoint'>0</Data>"
    u"<Data Name='ConnectedStandbyInProgress'>false</Data>"
    u"<Data Name='CsEntryScenarioInstanceId'></Data>"
    u"<Data Name='BugcheckInfoFromEFI'>false</Data></EventData></Event>";

TEST(EventXmlReaderTest, PicksTheFieldsOfAStartEvent) {
    EventXmlReader reader;
    const RenderedEvent& event = Read(reader, kStart6005);
    EXPECT_EQ(event.EventId, 6005);  // the qualifiers are not applied
    EXPECT_EQ(event.Level, 4);
    EXPECT_EQ(event.Task, 0);
    EXPECT_EQ(event.Opcode, 0);
    // FILETIME counts steps of 100 ns. The first number is 08:15:00 on that day; the remaining
    // 42.1234567 seconds are 421,234,567 steps, so all seven decimals must survive.
    EXPECT_EQ(event.TimeCreated, 133537545000000000u + 421234567u);
    EXPECT_EQ(event.RecordId, 51234);
    EXPECT_EQ(event.ProcessId, 712);
    EXPECT_EQ(event.ThreadId, 716);
    EXPECT_EQ(event.Keywords, 0x80000000000000u);
    EXPECT_EQ(FieldText(event.Computer), u"DESKTOP-7Q3K1M2");
    EXPECT_EQ(FieldText(event.Channel), u"System");
    EXPECT_EQ(FieldText(event.ProviderName), u"EventLog");
    // No element of this document gives a log file path, so the field has to stay empty.
    EXPECT_EQ(FieldText(event.LogFilePath), u"");
    // The empty item adds nothing; the Binary element is no data item.
    EXPECT_EQ(ListTexts(event.DataNames), (Texts{u"param1", u"param2"}));
    EXPECT_EQ(ListTexts(event.DataValues), (Texts{u"10.0", u"19045"}));
}

TEST(EventXmlReaderTest, AnEmptyUnnamedItemMovesTheNextOnesUp) {
    EventXmlReader reader;
    const RenderedEvent& event = Read(reader, kShutdown1074);
    EXPECT_EQ(event.EventId, 1074);
    // 21:03:17.0412276 is 46,097 seconds and 412,276 steps after 08:15:00 of the same day:
    // 133537545000000000 + 460970000000 + 412276.
    EXPECT_EQ(event.TimeCreated, 133538005970412276u);
    EXPECT_EQ(event.ProcessId, 1128);
    EXPECT_EQ(event.ThreadId, 5904);
    EXPECT_EQ(event.Keywords, 0x8080000000000000u);
    EXPECT_EQ(FieldText(event.ProviderName), u"User32");
    // An unnamed item is numbered by its place in the list, not in the document. The empty sixth
    // item is never added, so the account name, seventh in the document, becomes param6. Code that
    // looks up a parameter by number has to allow for this shift.
    EXPECT_EQ(ListTexts(event.DataNames),
              (Texts{u"param1", u"param2", u"param3", u"param4", u"param5", u"param6"}));
    EXPECT_EQ(ListTexts(event.DataValues),
              (Texts{u"C:\\Windows\\system32\\winlogon.exe (DESKTOP-7Q3K1M2)", u"DESKTOP-7Q3K1M2",
                     u"Operating System: Upgrade (Planned) & restart", u"0x80020003", u"restart",
                     u"NT AUTHORITY\\SYSTEM"}));
}

TEST(EventXmlReaderTest, NamedItemsKeepTheirNames) {
    EventXmlReader reader;
    const RenderedEvent& event = Read(reader, kKernelPower41);
    EXPECT_EQ(event.EventId, 41);
    EXPECT_EQ(event.Level, 1);
    EXPECT_EQ(event.Task, 63);
    EXPECT_EQ(event.RecordId, 51340);
    EXPECT_EQ(event.TimeCreated, 133538352055003811u);
    EXPECT_EQ(event.Keywords, 0x8000400000000002u);
    EXPECT_EQ(FieldText(event.ProviderName), u"Microsoft-Windows-Kernel-Power");
    // Eight names for nine items: the one without text is left out together with its name, so the
    // two lists stay in step, entry for entry. The later items keep their own names, as nothing is
    // numbered here.
    EXPECT_EQ(ListTexts(event.DataNames),
              (Texts{u"BugcheckCode", u"BugcheckParameter1", u"SleepInProgress",
                     u"PowerButtonTimestamp", u"BootAppStatus", u"Checkpoint",
                     u"ConnectedStandbyInProgress", u"BugcheckInfoFromEFI"}));
    EXPECT_EQ(ListTexts(event.DataValues),
              (Texts{u"0", u"0x0", u"0", u"0", u"0", u"0", u"false", u"false"}));
}

TEST(EventXmlReaderTest, ClearAndReuseKeepTheListStorage) {
    EventXmlReader reader;
    Read(reader, kShutdown1074);
    // Only the addresses are kept, to be compared after the reuse; what the pools hold changes
    // with the next document.
    const char16_t* namePool = reader.Event().DataNames.Pool.get();
    const char16_t* valuePool = reader.Event().DataValues.Pool.get();
    ASSERT_NE(namePool, nullptr);

    // Clearing resets the counts and fields but must not free the pools, so that one reader can go
    // through many events without allocating its lists anew each time.
    reader.Event().Clear();
    const RenderedEvent& cleared = reader.Event();
    EXPECT_EQ(cleared.EventId, 0);
    EXPECT_EQ(cleared.TimeCreated, 0u);
    EXPECT_EQ(cleared.ProcessId, 0);
    EXPECT_EQ(cleared.Keywords, 0u);
    EXPECT_EQ(FieldText(cleared.Computer), u"");
    EXPECT_EQ(FieldText(cleared.Channel), u"");
    EXPECT_EQ(FieldText(cleared.ProviderName), u"");
    EXPECT_EQ(cleared.DataNames.Count, 0u);
    EXPECT_EQ(cleared.DataValues.Count, 0u);

    const RenderedEvent& event = Read(reader, kKernelPower41);
    EXPECT_EQ(event.EventId, 41);
    EXPECT_EQ(event.DataNames.Count, 8u);
    EXPECT_EQ(event.DataNames.View(0), u"BugcheckCode");
    // The eight names here take 133 characters against 36 for param1 to param6 of the first event.
    // The same address therefore also shows that the pool had room to spare from its first
    // allocation.
    EXPECT_EQ(event.DataNames.Pool.get(), namePool);
    EXPECT_EQ(event.DataValues.Pool.get(), valuePool);
}

// Text is reported at each '<', under the tag read last. This is why x after </Data> still becomes
// an item, and why a comment splits one text into two items of the same name. In the row with <y>,
// the inner Data tag never closes: its second '<' reports again from x onwards, now under the name
// b, and the raw tag is part of the value.
TEST(EventXmlReaderTest, DataItems) {
    struct Case {
        std::u16string_view document;
        Texts names;
        Texts values;
    };
    const Case cases[] = {
        {u"<Data Name='a'></Data><Data Name='b'>x</Data>", {u"b"}, {u"x"}},
        {u"<Data>x</Data><Data>y</Data>", {u"param1", u"param2"}, {u"x", u"y"}},
        {u"<Data Name='a'> \t </Data><Data>x</Data>", {u"param1"}, {u"x"}},
        // Numbering counts the items already in the list, named or not.
        {u"<Data Name='a'>1</Data><Data>2</Data>", {u"a", u"param2"}, {u"1", u"2"}},
        // Texts trimmed, blanks collapsed, entities decoded.
        {u"<Data>\r\n  a  &amp;\n\n b &lt;c&gt; </Data>", {u"param1"}, {u"a & b <c>"}},
        {u"<Data Name='it&apos;s'>v</Data>", {u"it's"}, {u"v"}},
        {u"<Data Name=''>v</Data>", {u""}, {u"v"}},
        // Names ignoring case, wherever the element stands.
        {u"<x><DATA name='n'>v</DATA></x><data>w</data>", {u"n", u"param2"}, {u"v", u"w"}},
        // Text between the items belongs to the most recent tag.
        {u"<Data Name='a'>1<!-- c -->2</Data>", {u"a", u"a"}, {u"1", u"2"}},
        // A '<' inside a tag reports the pending text with the attributes
        // stored so far.
        {u"<Data>x<Data Name='b' <y>", {u"param1", u"b"}, {u"x", u"x<Data Name='b'"}},
        {u"<Data>1</Data>x<Other>y</Other>", {u"param1", u"param2"}, {u"1", u"x"}},
        {u"<DataItem>1</DataItem><Binary>00</Binary>", {}, {}},
    };
    for (const Case& c : cases) {
        // A new reader for each document, so that no case can pass on what an earlier one left
        // behind.
        EventXmlReader reader;
        const RenderedEvent& event = Read(reader, c.document);
        EXPECT_EQ(ListTexts(event.DataNames), c.names);
        EXPECT_EQ(ListTexts(event.DataValues), c.values);
    }
}

TEST(EventXmlReaderTest, NumbersAndKeywords) {
    struct Case {
        std::u16string_view document;
        // A pointer to member lets one table cover all the 32-bit fields. Keywords has 64 bits and
        // needs a table of its own.
        std::int32_t RenderedEvent::*field;
        std::int32_t expected;
    };
    // Numbers keep their low 32 bits: 4294967297 is 2^32 + 1 and gives 1, while 2147483648 sets
    // only the top bit and gives INT32_MIN. Of repeated elements the last one wins. The final two
    // rows differ in what follows the 7: without another '<' that text is never reported and Level
    // stays 3.
    const Case cases[] = {
        {u"<EventID Qualifiers='16384'>7036</EventID>", &RenderedEvent::EventId, 7036},
        {u"<eventid>12</eventid>", &RenderedEvent::EventId, 12},
        {u"<EventID>1</EventID><EventID>2</EventID>", &RenderedEvent::EventId, 2},
        {u"<EventID> -12abc</EventID>", &RenderedEvent::EventId, -12},
        {u"<EventID>+5</EventID>", &RenderedEvent::EventId, 5},
        {u"<EventID>abc</EventID>", &RenderedEvent::EventId, 0},
        {u"<EventRecordID>4294967297</EventRecordID>", &RenderedEvent::RecordId, 1},
        {u"<EventRecordID>2147483648</EventRecordID>", &RenderedEvent::RecordId, INT32_MIN},
        {u"<Level>2</Level>", &RenderedEvent::Level, 2},
        {u"<TASK>100</TASK>", &RenderedEvent::Task, 100},
        {u"<Opcode>&#49;&#50;</Opcode>", &RenderedEvent::Opcode, 12},
        {u"<Execution ProcessID=' 42' ThreadID='-1'/>", &RenderedEvent::ProcessId, 42},
        {u"<Execution ProcessID=' 42' ThreadID='-1'/>", &RenderedEvent::ThreadId, -1},
        {u"<execution threadid='9'></execution>", &RenderedEvent::ThreadId, 9},
        {u"<Execution>5</Execution>", &RenderedEvent::ProcessId, 0},
        // An element's text counts only under its own name.
        {u"<Level>3</Level><Task>x</Task>", &RenderedEvent::Level, 3},
        {u"<Level>3</Level>7", &RenderedEvent::Level, 3},
        {u"<Level>3</Level>7<a>", &RenderedEvent::Level, 7},
    };
    for (const Case& c : cases) {
        EventXmlReader reader;
        const RenderedEvent& event = Read(reader, c.document);
        EXPECT_EQ(event.*c.field, c.expected) << std::string(c.document.begin(), c.document.end());
    }

    struct KeywordCase {
        std::u16string_view document;
        std::uint64_t expected;  // the field starts at 7
    };
    // Starting at 7 tells a stored zero from a field left alone: 0x without digits stores 0,
    // whereas 8 and 0X10 lack the lowercase 0x and change nothing. Each digit shifts the value by
    // four bits, so the leading 1 of a 17-digit number falls out at the top.
    const KeywordCase keywordCases[] = {
        {u"<Keywords>0x10</Keywords>", 16},
        {u"<Keywords>0x8000000000000000</Keywords>", 0x8000000000000000u},
        {u"<Keywords>0xFFFFffffFFFFffff</Keywords>", UINT64_MAX},
        {u"<Keywords>0x12345678901234567</Keywords>", 0x2345678901234567u},  // wraps
        {u"<Keywords>0x10zz</Keywords>", 16},
        {u"<Keywords>0x</Keywords>", 0},
        {u"<Keywords>8</Keywords>", 7},
        {u"<Keywords>0X10</Keywords>", 7},
        {u"<Keywords> 0x10 </Keywords>", 16},  // the text arrives trimmed
    };
    for (const KeywordCase& c : keywordCases) {
        EventXmlReader reader;
        reader.Event().Clear();
        // Has to come after Clear, which sets Keywords to 0. Read clears right before parsing and
        // would wipe the 7, so this loop calls Parse itself.
        reader.Event().Keywords = 7;
        const std::u16string text(c.document);
        reader.Parse(text.c_str());
        EXPECT_EQ(reader.Event().Keywords, c.expected)
            << std::string(c.document.begin(), c.document.end());
    }
}

TEST(EventXmlReaderTest, TextsAreCutToTheirFields) {
    // Longer than any of the three fields, so each must keep just the front part: 62 characters
    // for Computer, 254 for Channel and ProviderName. The cut is the same whether the text comes
    // from an element or from an attribute.
    const std::u16string longName(300, u'n');
    const std::u16string document = u"<Computer>" + longName + u"</Computer><Channel>" + longName +
                                    u"</Channel><Provider Name='" + longName + u"'/>";
    EventXmlReader reader;
    const RenderedEvent& event = Read(reader, document);
    EXPECT_EQ(FieldText(event.Computer), longName.substr(0, 62));
    EXPECT_EQ(FieldText(event.Channel), longName.substr(0, 254));
    EXPECT_EQ(FieldText(event.ProviderName), longName.substr(0, 254));

    // The end tag of Provider has no attributes and changes nothing; a later
    // Provider tag with a name overwrites.
    Read(reader, u"<Provider Name='A'></Provider><Computer>pc</Computer>");
    // The field held 254 characters a moment ago; none of them may show up behind the new, shorter
    // name.
    EXPECT_EQ(FieldText(reader.Event().ProviderName), u"A");
    Read(reader, u"<Provider Name='A'/><Provider Guid='{0}'/><Provider Name='B'/>");
    EXPECT_EQ(FieldText(reader.Event().ProviderName), u"B");
}

TEST(EventXmlReaderTest, CreationTime) {
    struct Case {
        std::u16string_view document;
        FileTime expected;
    };
    // Only the SystemTime attribute counts, not the element's text. For 30 February the date
    // contributes nothing, but the seconds are still added: 9 seconds are 90,000,000 steps, which
    // fits in the low 32 bits.
    const Case cases[] = {
        {u"<TimeCreated SystemTime='2024-03-01T08:15:42.5000000Z'/>",
         133537545000000000u + 425000000u},
        {u"<timecreated systemtime=\"2024-03-01T08:15:00Z\"></timecreated>", 133537545000000000u},
        {u"<TimeCreated/>", 0},
        {u"<TimeCreated>2024-03-01T08:15:00Z</TimeCreated>", 0},
        // Not a date: the time keeps its high 32 bits zero, and the event is
        // later dropped.
        {u"<TimeCreated SystemTime='2024-02-30T00:00:00Z'/>", 0},
        {u"<TimeCreated SystemTime='2024-02-30T00:00:09Z'/>", 90000000},
    };
    for (const Case& c : cases) {
        EventXmlReader reader;
        EXPECT_EQ(Read(reader, c.document).TimeCreated, c.expected)
            << std::string(c.document.begin(), c.document.end());
    }
}

TEST(EventXmlReaderTest, DataOfOneEventIsBounded) {
    // Three items of 400,000 characters: the third no longer fits.
    const std::u16string value(400000, u'v');
    std::u16string document;
    for (int i = 0; i < 3; ++i) {
        document += u"<Data>" + value + u"</Data>";
    }
    document += u"<Data>small</Data>";
    EventXmlReader reader;
    const RenderedEvent& event = Read(reader, document);
    // The item that does not fit is skipped whole rather than cut, and it does not end the
    // collecting: the short one after it is still taken. As the skipped item never entered the
    // list, the short one is numbered param3.
    ASSERT_EQ(event.DataValues.Count, 3u);
    EXPECT_EQ(event.DataValues.View(0), value);
    EXPECT_EQ(event.DataValues.View(1), value);
    EXPECT_EQ(event.DataValues.View(2), u"small");
    EXPECT_EQ(event.DataNames.View(2), u"param3");

    // A long name repeated by comments between short texts stays bounded too.
    std::u16string repeated = u"<Data Name='" + std::u16string(100000, u'n') + u"'>";
    // Every comment makes the reader report the x before it under the stored name again. Without a
    // limit, 20,000 copies of a name of 100,000 characters would come to two billion characters
    // from a document of about 260,000.
    for (int i = 0; i < 20000; ++i) {
        repeated += u"x<!---->";
    }
    // This is the same object that event refers to, so event no longer describes the first
    // document from here on.
    const RenderedEvent& bounded = Read(reader, repeated);
    // The lower bound keeps the test from passing when nothing is stored at all. The limit that
    // follows applies to names and values together, since here nearly all the characters are in
    // the names.
    EXPECT_GT(bounded.DataNames.Count, 5u);
    EXPECT_LE(bounded.DataNames.CharCount + bounded.DataValues.CharCount,
              EventXmlReader::kMaxDataCharacters);
}

}  // namespace
}  // namespace uledger
