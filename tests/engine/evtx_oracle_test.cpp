// The EVTX engine against independent readers of the format, run as black
// boxes: evtxexport (libevtx-utils) on the real Windows logs and on a
// generated one, python3-evtx's evtx_dump.py on a real log; and the fixture
// writer's events read back through the engine.
//
// Where the readers differ from Windows' rendering, the comparison evens the
// difference out: evtxexport writes nine fraction digits of a time (Windows
// seven) and pads hexadecimal numbers; it drops a value made only of line
// breaks; python3-evtx writes a string array as <string> lines inside one
// Data element, keeps left-out values as empty elements, and computes times in
// floating point, a few microseconds off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "evtx_writer.h"
#include "engine/wevt_functions.h"
#include "reader_xml.h"
#include "temp_folder.h"
#include "util/filetime.h"
#include "util/utf.h"

namespace uledger {
namespace {

using testing::EvtxEvent;
using testing::HaveTool;
using testing::TempFolder;

using Element = testing::XmlElement;

// The <Event> elements of a reader's output.
std::vector<Element> ParseEvents(std::string_view xml) {
    return testing::ParseReaderXml(xml).Events;
}

// ---------------------------------------------------------------------------
// What the comparison looks at.

struct Fields {
    std::string Provider, EventId, Qualifiers, Level, Time, Computer, RecordId;
    std::vector<std::string> Values;  // EventData/Data, or the leaves of UserData

    bool operator==(const Fields&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Fields& f) {
    out << f.Provider << " id " << f.EventId << " q " << f.Qualifiers << " level " << f.Level
        << " time " << f.Time << " on " << f.Computer << " record " << f.RecordId << " values";
    for (const std::string& value : f.Values) {
        out << " [" << value << "]";
    }
    return out;
}

std::string Trimmed(const std::string& text) {
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos) {
        return {};
    }
    return text.substr(start, text.find_last_not_of(" \t\r\n") - start + 1);
}

// Times to seven fraction digits, hexadecimal numbers without leading zeros.
std::string Normalized(const std::string& value) {
    const std::string text = Trimmed(value);
    if (text.size() >= 21 && text.size() <= 30 && text[4] == '-' && text[10] == 'T' &&
        text[19] == '.' && text.back() == 'Z') {
        std::string fraction = text.substr(20, text.size() - 21);
        fraction.resize(7, '0');
        return text.substr(0, 20) + fraction + "Z";
    }
    if (text.size() > 2 && text.size() <= 18 && text.starts_with("0x") &&
        text.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string::npos) {
        const std::size_t digits = text.find_first_not_of('0', 2);
        return "0x" + (digits == std::string::npos ? std::string("0") : text.substr(digits));
    }
    return text;
}

void CollectLeaves(const Element& element, std::vector<std::string>& values) {
    if (element.Children.empty()) {
        values.push_back(Normalized(element.Text));
    }
    for (const Element& child : element.Children) {
        CollectLeaves(child, values);
    }
}

Fields FieldsOf(const Element& event) {
    Fields f;
    const Element* system = event.Child("System");
    if (system != nullptr) {
        const auto text = [&](std::string_view name) {
            const Element* child = system->Child(name);
            return child != nullptr ? Trimmed(child->Text) : std::string("-");
        };
        if (const Element* provider = system->Child("Provider")) {
            f.Provider = provider->Attribute("Name");
        }
        f.EventId = text("EventID");
        if (const Element* id = system->Child("EventID")) {
            f.Qualifiers = id->Attribute("Qualifiers");
        }
        f.Level = text("Level");
        if (const Element* created = system->Child("TimeCreated")) {
            f.Time = Normalized(created->Attribute("SystemTime"));
        }
        f.Computer = text("Computer");
        f.RecordId = text("EventRecordID");
    }
    if (const Element* data = event.Child("EventData")) {
        for (const Element& item : data->Children) {
            if (item.Name == "Data") {
                f.Values.push_back(Normalized(item.Text));
            }
        }
    }
    if (const Element* user = event.Child("UserData")) {
        for (const Element& child : user->Children) {
            CollectLeaves(child, f.Values);
        }
    }
    return f;
}

// ---------------------------------------------------------------------------
// The engine's view, through the service's function table.

std::vector<Fields> EngineFields(const std::u16string& path, std::vector<std::string>* xmls) {
    const WevtFunctions& api = BuiltinWevtFunctions();
    std::vector<Fields> all;
    const EvtHandle query =
        api.Query(nullptr, path.c_str(), nullptr, kEvtQueryFilePath | kEvtQueryForwardDirection);
    if (query == nullptr) {
        return all;
    }
    std::vector<char16_t> buffer;
    EvtHandle event = nullptr;
    std::uint32_t returned = 0;
    while (api.Next(query, 1, &event, 5000, 0, &returned)) {
        std::uint32_t used = 0;
        std::uint32_t count = 0;
        api.Render(nullptr, event, kEvtRenderEventXml, 0, nullptr, &used, &count);
        buffer.assign(used / 2 + 1, 0);
        std::string xml = "(not rendered)";
        if (used > 0 &&
            api.Render(nullptr, event, kEvtRenderEventXml, used, buffer.data(), &used, &count)) {
            xml = ToUtf8(buffer.data());
        }
        api.Close(event);
        const std::vector<Element> parsed = ParseEvents(xml);
        Fields fields;
        if (parsed.size() == 1) {
            fields = FieldsOf(parsed[0]);
        } else {
            fields.Provider = "(unreadable) " + xml;
        }
        all.push_back(fields);
        if (xmls != nullptr) {
            xmls->push_back(xml);
        }
    }
    api.Close(query);
    return all;
}

// ---------------------------------------------------------------------------
// Running the readers.

#ifdef _WIN32
#define SKIP_ON_WINDOWS() GTEST_SKIP() << "the readers are Linux programs"
#else
#define SKIP_ON_WINDOWS() (void)0
#endif

std::string RunTool(const TempFolder& folder, const std::string& command,
                    const std::u16string& path) {
    const std::u16string out = folder.PathOf(u"tool-output.xml");
    const std::string line =
        command + " '" + ToUtf8(path) + "' > '" + ToUtf8(out) + "' 2> /dev/null";
    if (std::system(line.c_str()) != 0) {
        return {};
    }
    return testing::ReadWholeFile(out);
}

std::uint64_t RecordNumberOf(const Fields& fields) {
    return std::strtoull(fields.RecordId.c_str(), nullptr, 10);
}

// The record numbers of events as they come.
std::vector<std::uint64_t> RecordNumbers(const std::vector<Fields>& events) {
    std::vector<std::uint64_t> numbers;
    for (const Fields& f : events) {
        numbers.push_back(RecordNumberOf(f));
    }
    return numbers;
}

// Every event evtxexport lists comes out of the engine with the same values,
// and the engine reads extra records more (those after a damaged record,
// which evtxexport drops with the rest of the chunk). evtxexport lists a
// wrapped file's chunks in file order; the engine gives the records oldest
// first, so the engine's order must ascend and the two are compared by record
// number.
void ExpectSameAsEvtxexport(const std::u16string& path, std::size_t expectedCount,
                            std::size_t extra) {
    TempFolder folder;
    std::vector<Fields> theirs;
    for (const Element& event : ParseEvents(RunTool(folder, "evtxexport -f xml", path))) {
        theirs.push_back(FieldsOf(event));
    }
    std::vector<std::string> xmls;
    const std::vector<Fields> ours = EngineFields(path, &xmls);
    const std::vector<std::uint64_t> numbers = RecordNumbers(ours);
    EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end())) << ToUtf8(path);
    EXPECT_EQ(theirs.size(), expectedCount) << ToUtf8(path);
    EXPECT_EQ(ours.size(), theirs.size() + extra) << ToUtf8(path);
    std::map<std::uint64_t, std::size_t> ourPlace;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        ourPlace.emplace(numbers[i], i);
    }
    int shown = 0;
    for (const Fields& expected : theirs) {
        const auto found = ourPlace.find(RecordNumberOf(expected));
        if (found == ourPlace.end()) {
            ADD_FAILURE() << ToUtf8(path) << " record " << expected.RecordId << " not read";
            continue;
        }
        Fields seen = ours[found->second];
        // evtxexport leaves out a value that is only line breaks.
        for (std::string& value : seen.Values) {
            value = Trimmed(value);
        }
        if (seen != expected && shown++ < 5) {
            ADD_FAILURE() << ToUtf8(path) << " record " << expected.RecordId
                          << "\n evtxexport: " << expected << "\n engine:     " << seen << "\n "
                          << xmls[found->second];
        }
    }
}

TEST(EvtxOracle, RealLogsReadAsEvtxexportReadsThem) {
    SKIP_ON_WINDOWS();
    if (!HaveTool("evtxexport")) {
        GTEST_SKIP() << "evtxexport (libevtx-utils) is not installed";
    }
    const struct {
        std::u16string_view Name;
        std::size_t Count;
        // Read by the engine only: after a damaged record, records 47675
        // to 47705 of chunk 7.
        std::size_t Extra;
    } files[] = {
        {u"system.evtx", 1881, 0},
        {u"sample_with_a_bad_chunk_magic.evtx", 267, 31},
        {u"Application_no_crc32.evtx", 17, 0},
        {u"sample-with-irregular-bool-values.evtx", 3028, 0},
    };
    int found = 0;
    for (const auto& file : files) {
        const std::u16string path = testing::SharedTestDataPath(file.Name);
        if (path.empty()) {
            continue;
        }
        ++found;
        ExpectSameAsEvtxexport(path, file.Count, file.Extra);
    }
    if (found == 0) {
        GTEST_SKIP() << "the real logs are not there";
    }
}

// A real log that wrapped: its header names chunk 9 as the oldest and 8 as
// the newest. Every record comes, oldest first, and renders as an event
// (evtxexport stops at a value type it does not know, so it is no oracle here).
TEST(EvtxOracle, RealWrappedLogGivesEveryRecordOldestFirst) {
    const std::u16string path = testing::SharedTestDataPath(u"CAPI2-wrapped.evtx");
    if (path.empty()) {
        GTEST_SKIP() << "the real logs are not there";
    }
    std::vector<std::string> xmls;
    const std::vector<Fields> events = EngineFields(path, &xmls);
    std::vector<std::uint64_t> expected(459);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        expected[i] = 261 + i;
    }
    EXPECT_EQ(RecordNumbers(events), expected);
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].Provider, "Microsoft-Windows-CAPI2") << xmls[i];
        EXPECT_FALSE(events[i].Time.empty()) << xmls[i];
    }
}

TEST(EvtxOracle, SystemLogHoldsTwoComputers) {
    const std::u16string path = testing::SharedTestDataPath(u"system.evtx");
    if (path.empty()) {
        GTEST_SKIP() << "the real logs are not there";
    }
    std::map<std::string, int> computers;
    for (const Fields& f : EngineFields(path, nullptr)) {
        ++computers[f.Computer];
    }
    EXPECT_EQ(computers,
              (std::map<std::string, int>{{"WIN-P4SIAA0SQCO", 173}, {"DESKTOP-2KGM189", 1708}}));
}

TEST(EvtxOracle, GeneratedLogReadsAsEvtxexportReadsIt) {
    SKIP_ON_WINDOWS();
    if (!HaveTool("evtxexport")) {
        GTEST_SKIP() << "evtxexport (libevtx-utils) is not installed";
    }
    testing::SystemLogScenario scenario;
    scenario.TargetBytes = 300 * 1024;
    scenario.Computers = 2;
    testing::EvtxWriter writer;
    std::vector<EvtxEvent> written;
    ASSERT_TRUE(testing::WriteSystemLogScenario(scenario, writer, &written));
    TempFolder folder;
    const std::u16string path = folder.PathOf(u"generated.evtx");
    ASSERT_TRUE(writer.WriteFile(path));
    ExpectSameAsEvtxexport(path, written.size(), 0);
}

// python3-evtx: the same events and values, its own way of writing them.
TEST(EvtxOracle, PythonEvtxAgreesOnARealLog) {
    SKIP_ON_WINDOWS();
    if (!HaveTool("evtx_dump.py")) {
        GTEST_SKIP() << "evtx_dump.py (python3-evtx) is not installed";
    }
    const std::u16string path = testing::SharedTestDataPath(u"Application_no_crc32.evtx");
    if (path.empty()) {
        GTEST_SKIP() << "the real logs are not there";
    }
    TempFolder folder;
    const std::vector<Element> theirs = ParseEvents(RunTool(folder, "evtx_dump.py", path));
    const std::vector<Fields> ours = EngineFields(path, nullptr);
    ASSERT_EQ(theirs.size(), 17u);
    ASSERT_EQ(ours.size(), theirs.size());
    for (std::size_t i = 0; i < ours.size(); ++i) {
        Fields expected = FieldsOf(theirs[i]);
        // An array as <string> lines, empty values kept: keep the non-empty items.
        std::vector<std::string> values;
        for (const std::string& value : expected.Values) {
            if (!value.starts_with("<string>")) {
                values.push_back(value);
                continue;
            }
            for (std::size_t at = 0; (at = value.find("<string>", at)) != std::string::npos;) {
                const std::size_t end = value.find("</string>", at);
                values.push_back(Trimmed(value.substr(at + 8, end - at - 8)));
                at = end;
            }
        }
        std::erase(values, std::string());
        expected.Values = values;
        Fields seen = ours[i];
        for (std::string& value : seen.Values) {
            value = Trimmed(value);
        }
        std::erase(seen.Values, std::string());
        // Its times: "YYYY-MM-DD hh:mm:ss.ffffff", worked out in floating point
        // and a few microseconds off.
        const std::string theirTime = expected.Time;
        const std::string ourTime = seen.Time;
        ASSERT_EQ(ourTime.size(), 28u) << ourTime;
        EXPECT_EQ(theirTime.substr(0, 10) + "T" + theirTime.substr(11, 8), ourTime.substr(0, 19));
        ASSERT_GE(theirTime.size(), 19u) << theirTime;
        const long theirs100ns =
            theirTime.size() >= 26 ? std::stol(theirTime.substr(20, 6)) * 10 : 0;
        const long ours100ns = std::stol(ourTime.substr(20, 7));
        EXPECT_LE(std::labs(theirs100ns - ours100ns), 50) << theirTime << " " << ourTime;
        expected.Time = seen.Time;
        // No qualifiers: it writes an empty attribute.
        EXPECT_EQ(seen, expected) << "record " << i;
    }
}

// The fixture writer's events come back through the engine as they went in.
TEST(EvtxRoundTrip, WrittenEventsReadBack) {
    testing::SystemLogScenario scenario;
    scenario.TargetBytes = 200 * 1024;
    scenario.Computers = 2;
    testing::EvtxWriter writer;
    std::vector<EvtxEvent> written;
    ASSERT_TRUE(testing::WriteSystemLogScenario(scenario, writer, &written));

    // And events whose values need escaping, in both kinds of data.
    EvtxEvent odd;
    odd.Provider = u"USER32";
    odd.EventId = 1074;
    odd.Qualifiers = 32768;
    odd.TimeCreated = 0x01D5A57EC6F98000;
    odd.Computer = u"PC-\u00c4\u00d6";
    odd.Data = {{u"", u"Tom & Jerry's <update> \"planned\""}, {u"", u""}, {u"", u"\u65e5\u672c"}};
    EvtxEvent named = odd;
    named.Provider = u"Microsoft-Windows-Kernel-Power";
    named.ProviderGuid = u"{331C3B3A-2005-44C2-AC5E-77220C37D6B4}";
    named.Qualifiers.reset();
    named.Level = 1;
    named.Data = {{u"Name", u"a < b > c & 'd'"}, {u"Empty", u""}};
    for (EvtxEvent event : {odd, named}) {
        ASSERT_TRUE(writer.Add(event));
        written.push_back(event);
    }

    TempFolder folder;
    const std::u16string path = folder.PathOf(u"roundtrip.evtx");
    ASSERT_TRUE(writer.WriteFile(path));
    std::vector<std::string> xmls;
    const std::vector<Fields> ours = EngineFields(path, &xmls);
    ASSERT_EQ(ours.size(), written.size());
    std::uint64_t recordId = 0;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        const EvtxEvent& e = written[i];
        recordId = e.EventRecordId != 0 ? e.EventRecordId : recordId + 1;
        Fields expected;
        expected.Provider = ToUtf8(e.Provider);
        expected.EventId = std::to_string(e.EventId);
        expected.Qualifiers = e.Qualifiers ? std::to_string(*e.Qualifiers) : "";
        expected.Level = std::to_string(e.Level);
        SystemTime t;
        ASSERT_TRUE(FileTimeToSystemTime(e.TimeCreated, t));
        char time[64];
        std::snprintf(time, sizeof time, "%04u-%02u-%02uT%02u:%02u:%02u.%07uZ", t.Year, t.Month,
                      t.Day, t.Hour, t.Minute, t.Second,
                      static_cast<unsigned>(e.TimeCreated % kTicksPerSecond));
        expected.Time = time;
        expected.Computer = ToUtf8(e.Computer);
        expected.RecordId = std::to_string(recordId);
        for (const auto& item : e.Data) {
            expected.Values.push_back(Normalized(ToUtf8(item.Value)));
        }
        EXPECT_EQ(ours[i], expected) << "event " << i << "\n " << xmls[i];
    }
}

}  // namespace
}  // namespace uledger
