// The EVTX fixture writer, checked against two independent readers installed
// from Debian: evtxexport (libevtx-utils) and python3-evtx's evtx_dump.py and
// evtx_info.py. Both are run as black boxes on files the writer made, and
// must see exactly the events and values written. The program's own engine
// (BuiltinWevtFunctions) then reads the same files to the same values.
//
// Known limits of those readers, which the fixtures here stay clear of:
// evtxexport 20181227 decodes characters outside the BMP wrongly, and prints
// attribute values without escaping '"'; both misread a string array once two
// zero bytes meet across two characters (so array items avoid characters
// such as U+0100, whose low byte is zero).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "evtx_writer.h"
#include "engine/wevt_functions.h"
#include "platform/files.h"
#include "reader_xml.h"
#include "temp_folder.h"
#include "util/filetime.h"
#include "util/utf.h"

namespace uledger {
namespace {

using testing::EvtxDataItem;
using testing::EvtxEvent;
using testing::EvtxStyle;
using testing::EvtxWriter;
using testing::EvtxWriterOptions;
using testing::HaveTool;
using testing::MakeEvtx;
using testing::ParseReaderXml;
using testing::ReaderOutput;
using testing::TempFolder;
using testing::XmlElement;

constexpr FileTime kBase = 0x01D5A57EC6F98000;  // 2019-11-28 00:00 UTC
// FILETIME counts 100-nanosecond ticks, so whole seconds are scaled before they are added:
// At(3600) is 01:00 UTC on the base day. Tests add bare integers to the result where they want
// single ticks.
constexpr FileTime At(std::int64_t seconds) {
    return kBase + static_cast<FileTime>(seconds) * kTicksPerSecond;
}
constexpr std::u16string_view kKernelPowerGuid = u"{331C3B3A-2005-44C2-AC5E-77220C37D6B4}";
constexpr std::u16string_view kTroubleshooterGuid = u"{CDC05E28-C449-49C6-B9D2-88CF761644DF}";
constexpr std::u16string_view kServiceControlGuid = u"{555908D1-A6D7-4695-8E1E-26931D2012F4}";

// ---------------------------------------------------------------------------
// Events of every kind the program reads, with texts that need escaping.

EvtxEvent ClassicEvent(std::u16string_view source, std::uint16_t id, FileTime time,
                       std::u16string_view computer) {
    // ProviderGuid stays empty, and that is what WrittenAsArray takes as a classic event when
    // Style is Automatic. EventRecordId is not set here either; the comparing functions read a
    // zero there as "one more than the event before".
    EvtxEvent event;
    event.Provider = source;
    event.EventId = id;
    event.Qualifiers = 32768;
    event.TimeCreated = time;
    event.Computer = computer;
    return event;
}

// Builds an event with a provider GUID and no Qualifiers, so the expected Qualifiers text is empty
// unless a caller sets one. Version, Task, Keywords and the process and thread ids go into the
// event, but SeenEvent has no field for them, so changing them does not change what is compared.
EvtxEvent ManifestEvent(std::u16string_view provider, std::u16string_view guid, std::uint16_t id,
                        FileTime time, std::u16string_view computer) {
    EvtxEvent event;
    event.Provider = provider;
    event.ProviderGuid = guid;
    event.EventId = id;
    event.Version = 3;
    event.Task = 64;
    event.Keywords = 0x8000000000000404;
    event.TimeCreated = time;
    event.Computer = computer;
    event.ProcessId = 4;
    event.ThreadId = 8400;
    event.UserId = u"S-1-5-18";
    return event;
}

// The order matters: record ids are counted from the first event, so the second is 1001 and the
// last of the eleven is 1010. An event inserted in the middle shifts the ids after it, which
// Expected follows by itself because the callers count the same way.
std::vector<EvtxEvent> EveryKind() {
    std::vector<EvtxEvent> events;
    EvtxEvent version = ClassicEvent(u"EventLog", 6009, kBase, u"PC-ONE");
    // The empty second item has to keep its place between its neighbours, whether the items are
    // written as one string array or as separate elements.
    version.Data = {{u"", u"10.00."}, {u"", u""}, {u"", u"19045"}, {u"", u"Multiprocessor Free"}};
    version.EventRecordId = 1000;  // the rest follow from here
    events.push_back(version);

    // One tick after the base time, the smallest step a FILETIME can hold. evtxexport and the
    // engine must show it exactly; for python-evtx it falls within the tolerance in SameEvent.
    EvtxEvent start = ClassicEvent(u"EventLog", 6005, kBase + 1, u"PC-ONE");
    // Binary without any Data: the string array is then empty, the case for which Expected adds an
    // empty item for python-evtx.
    start.Binary = std::vector<std::uint8_t>{0xE3, 0x07, 0x0B, 0x00, 0x04, 0x00, 0x1C, 0x00};
    events.push_back(start);

    // 12345678 ticks are 1.2345678 seconds, so all seven fraction digits are in use and a reader
    // or parser that drops one is noticed.
    EvtxEvent service = ClassicEvent(u"Service Control Manager", 7036, At(0) + 12345678, u"PC-ONE");
    // A GUID together with an EventSourceName still counts as classic under Automatic style. The
    // items below have names, however, so they are not written as a string array.
    service.ProviderGuid = kServiceControlGuid;
    service.EventSourceName = u"Service Control Manager";
    service.Qualifiers = 16384;
    service.Data = {{u"param1", u"Print Spooler"}, {u"param2", u"running"}};
    service.Binary = std::vector<std::uint8_t>{'S', 0, 'p', 0, 'o', 0, 'o', 0, 'l', 0};
    events.push_back(service);

    EvtxEvent sleep = ManifestEvent(u"Microsoft-Windows-Kernel-Power", kKernelPowerGuid, 42,
                                    At(3600) + 1, u"PC-ONE");
    sleep.Data = {{u"TargetState", u"4"}, {u"EffectiveState", u"4"}, {u"Reason", u"7"}};
    events.push_back(sleep);

    EvtxEvent wake = ManifestEvent(u"Microsoft-Windows-Power-Troubleshooter", kTroubleshooterGuid,
                                   1, At(7200), u"PC-ONE");
    wake.Version = 2;
    wake.UserId = u"S-1-5-19";
    // SleepTime is plain text to the writer. Its value is the instant of the sleep event above,
    // At(3600) + 1: one tick is 100 nanoseconds, hence the nine-digit fraction ending in 100.
    wake.Data = {{u"SleepTime", u"2019-11-28T01:00:00.000000100Z"},
                 {u"WakeSourceText", u""},
                 {u"WakeTimerOwner", u"\\Device\\HarddiskVolume2\\Windows\\System32\\svchost.exe"}};
    events.push_back(wake);

    // A requested restart: seven unnamed items, texts that need escaping.
    EvtxEvent request = ClassicEvent(u"USER32", 1074, At(9000), u"PC-ONE");
    request.UserId = u"S-1-5-21-3623811015-3361044348-30300820-1001";
    // The values are given unescaped, and the comparison is made on unescaped text too, so the
    // escaping has to survive the whole round trip. As array items, the characters beyond ASCII
    // are chosen with a low byte other than zero: U+20AC, U+65E5 and U+672C end in AC, E5 and 2C.
    request.Data = {{u"", u"C:\\Windows\\system32\\winlogon.exe (PC-ONE)"},
                    {u"", u"PC-ONE"},
                    {u"", u"Tom & Jerry's <update> \"planned\" > later"},
                    {u"", u"0x80020003"},
                    {u"", u"restart"},
                    {u"", u""},
                    {u"", u"PC-ONE\\J\u00fcrgen Stra\u00dfe \u20ac \u65e5\u672c"}};
    events.push_back(request);

    EvtxEvent stop = ClassicEvent(u"EventLog", 6006, At(9030), u"PC-ONE");
    stop.Binary = std::vector<std::uint8_t>{1, 0, 0, 0, 0, 0, 0, 0};
    events.push_back(stop);

    // The second computer: an unexpected restart.
    EvtxEvent restart = ClassicEvent(u"EventLog", 6005, At(99000), u"DESKTOP-\u00c4\u00d6");
    events.push_back(restart);
    EvtxEvent crash = ManifestEvent(u"Microsoft-Windows-Kernel-Power", kKernelPowerGuid, 41,
                                    At(99001), u"DESKTOP-\u00c4\u00d6");
    crash.Level = 1;
    crash.Version = 8;
    crash.Keywords = 0x8000400000000002;
    // The second item puts markup characters into a name, which ends up in an XML attribute, and
    // uses single quotes there. U+0100 may appear in its value because named items are not written
    // as a string array.
    crash.Data = {{u"BugcheckCode", u"0"},
                  {u"Name & <odd> 'one'", u"\u0100 & \u0101 < \u65e5"},
                  {u"SleepInProgress", u""}};
    events.push_back(crash);

    // A manifest event without data, and one with an EventSourceName.
    EvtxEvent bare = ManifestEvent(u"Microsoft-Windows-Kernel-Power", kKernelPowerGuid, 109,
                                   At(99002), u"DESKTOP-\u00c4\u00d6");
    // Expected then holds an empty UserId, which matches a Security element without the attribute,
    // or no such element.
    bare.UserId.clear();
    events.push_back(bare);
    EvtxEvent named = ManifestEvent(u"User32", u"{b0aa8734-56f7-41cc-b2f4-de228e98b946}", 1074,
                                    At(99003), u"DESKTOP-\u00c4\u00d6");
    // Has to be set explicitly: under Automatic style the EventSourceName below would make this a
    // classic event. The GUID is given in lower case, which does not matter to the comparison
    // since both sides are put in upper case.
    named.Style = EvtxStyle::Manifest;
    named.EventSourceName = u"User32";
    named.Qualifiers = 32768;
    named.Data = {{u"param1", u"C:\\Windows\\Explorer.EXE"},
                  {u"param2", u"DESKTOP"},
                  {u"param3", u"Other (Unplanned)"},
                  {u"param4", u"0x0"},
                  {u"param5", u"power off"},
                  {u"param6", u""},
                  {u"param7", u"DESKTOP\\user"}};
    events.push_back(named);
    return events;
}

// ---------------------------------------------------------------------------
// What a reader shows of an event, and what it should show.

// The two independent readers, and the program's own engine.
enum class Reader { Evtxexport, PythonEvtx, Engine };

// The common form in which an event is compared: Expected fills it from what was written, Seen
// from what a reader printed. Fields are kept as text, so a missing element or attribute is an
// empty string and differs from "0". A new field has to be added to Seen, Expected, SameEvent and
// Describe, or a difference in it goes unnoticed or unexplained.
struct SeenEvent {
    std::string Provider, Guid, SourceName, EventId, Qualifiers, Level, RecordId, Channel, Computer,
        UserId, Binary;
    FileTime Time = 0;
    std::vector<std::pair<std::string, std::string>> Data;  // name (empty: none), value
};

// Changes ASCII letters only, whatever the locale, which is enough for the hexadecimal digits of a
// GUID.
std::string Upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

// Two upper-case digits a byte without separators: {0xE3, 0x07} becomes "E307". Seen takes the
// Binary text of evtxexport and the engine as it stands, so this has to be the same form.
std::string Hex(const std::vector<std::uint8_t>& bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (std::uint8_t b : bytes) {
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

// Collects six bits a character and emits a byte once eight are waiting. For "4wc=" the values are
// 56, 48 and 28: after the second, 12 bits are held and the top eight give 0xE3; after the third,
// 10 bits are held and give 0x07. The two bits left over are padding and are dropped.
std::vector<std::uint8_t> FromBase64(std::string_view text) {
    static constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<std::uint8_t> bytes;
    std::uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        const std::size_t value = kAlphabet.find(c);
        // Skips line breaks and the '=' padding as well as anything else outside the alphabet, so
        // malformed text gives different bytes rather than an error.
        if (value == std::string_view::npos) {
            continue;
        }
        // Bits already emitted are not cleared. They move up and out of the unsigned 32-bit value,
        // and the cast to a byte below cuts off those still there; no more than 12 bits are ever
        // waiting.
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes.push_back(static_cast<std::uint8_t>(bits >> count));
        }
    }
    return bytes;
}

// "2019-11-28T00:00:00.123456700Z" (evtxexport) or "2019-11-28 00:00:00.123456"
// (python-evtx, fraction left out when zero) as a FILETIME.
FileTime ParseTime(const std::string& text) {
    SystemTime fields;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // "%*c" swallows the 'T' or the space between date and time without counting as a conversion,
    // so six results mean a complete time. Anything less, an empty text included, returns 0, which
    // does not match the time of any event written here.
    if (std::sscanf(text.c_str(), "%d-%d-%d%*c%d:%d:%d", &year, &month, &day, &hour, &minute,
                    &second) != 6) {
        return 0;
    }
    fields.Year = static_cast<std::uint16_t>(year);
    fields.Month = static_cast<std::uint16_t>(month);
    fields.Day = static_cast<std::uint16_t>(day);
    fields.Hour = static_cast<std::uint16_t>(hour);
    fields.Minute = static_cast<std::uint16_t>(minute);
    fields.Second = static_cast<std::uint16_t>(second);
    FileTime time = 0;
    if (!SystemTimeToFileTime(fields, time)) {
        return 0;
    }
    const std::size_t dot = text.find('.');
    if (dot != std::string::npos) {
        std::string digits;
        for (std::size_t i = dot + 1; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            digits += text[i];
        }
        // Resizing both cuts and pads: "123456700" becomes "1234567" and "123456" becomes
        // "1234560", each a count of ticks. It also means that std::stoull is not handed an empty
        // string when no digit follows the dot.
        digits.resize(7, '0');  // 100-nanosecond units
        time += std::stoull(digits);
    }
    return time;
}

// Turns one parsed event into a SeenEvent and evens out the differences between the readers: the
// base64 of python-evtx becomes hexadecimal, and its string arrays become separate unnamed items.
// What a reader leaves out stays empty, so it shows up as a mismatch against Expected and not as a
// crash.
SeenEvent Seen(const XmlElement& event, Reader reader) {
    SeenEvent seen;
    const XmlElement none;
    const XmlElement* system = event.Child("System");
    // Returns the empty element for a missing parent as well as for a missing child, so the
    // lookups below can read Text and Attribute without checking for null. The pointer may refer
    // to the local "none" and is valid only inside this function.
    const auto child = [&](const XmlElement* parent, std::string_view name) {
        const XmlElement* found = parent ? parent->Child(name) : nullptr;
        return found ? found : &none;
    };
    const XmlElement* provider = child(system, "Provider");
    seen.Provider = provider->Attribute("Name");
    seen.Guid = Upper(provider->Attribute("Guid"));
    seen.SourceName = provider->Attribute("EventSourceName");
    seen.EventId = child(system, "EventID")->Text;
    seen.Qualifiers = child(system, "EventID")->Attribute("Qualifiers");
    seen.Level = child(system, "Level")->Text;
    seen.Time = ParseTime(child(system, "TimeCreated")->Attribute("SystemTime"));
    seen.RecordId = child(system, "EventRecordID")->Text;
    seen.Channel = child(system, "Channel")->Text;
    seen.Computer = child(system, "Computer")->Text;
    seen.UserId = child(system, "Security")->Attribute("UserID");
    // Items are appended in document order, and SameEvent compares the lists in that order, so a
    // swapped pair counts as a difference.
    for (const XmlElement& item : child(&event, "EventData")->Children) {
        if (item.Name == "Binary") {
            seen.Binary = reader == Reader::PythonEvtx ? Hex(FromBase64(item.Text)) : item.Text;
            continue;
        }
        if (item.Name != "Data") {
            continue;
        }
        // python-evtx shows a string array as one <Data> holding
        // "<string>item</string>" lines.
        if (reader == Reader::PythonEvtx && item.Text.starts_with("<string>")) {
            // For "<string>a</string>", a line break and "<string></string>", the first start is 0
            // and its end 9, which gives "a" (9 - 0 - 8 = 1 character). The second start is 19 and
            // its end 27, which gives an empty item. Empty items must be kept, as they are part of
            // what was written.
            std::size_t at = 0;
            while ((at = item.Text.find("<string>", at)) != std::string::npos) {
                const std::size_t end = item.Text.find("</string>", at);
                if (end == std::string::npos) {
                    break;
                }
                seen.Data.emplace_back("", item.Text.substr(at + 8, end - at - 8));
                // Searching on from the closing tag is enough to make progress, since "</string>"
                // does not contain "<string>".
                at = end;
            }
            continue;
        }
        seen.Data.emplace_back(item.Attribute("Name"), item.Text);
    }
    return seen;
}

// Unnamed items of a classic event, written as one string array.
bool WrittenAsArray(const EvtxEvent& event, const EvtxWriterOptions& options) {
    // Must agree with the writer's own choice of layout, because Expected relies on it. Under
    // Automatic style an event is classic if it has no GUID or if it has an EventSourceName.
    const bool classic = event.Style == EvtxStyle::Classic ||
                         (event.Style == EvtxStyle::Automatic &&
                          (event.ProviderGuid.empty() || !event.EventSourceName.empty()));
    // An event without any data passes this test too, since all_of is true for an empty range.
    // Expected needs that for the NULL array; one named item is enough to make the result false.
    return classic && options.UnnamedDataAsArray &&
           std::all_of(event.Data.begin(), event.Data.end(),
                       [](const EvtxDataItem& item) { return item.Name.empty(); });
}

// Builds what a reader should show from the event as it was handed to the writer. The record id
// comes from the caller, because an event may leave it to be counted. The Data list is the same
// for both layouts of unnamed items, apart from the one python-evtx case at the end.
SeenEvent Expected(const EvtxEvent& event, std::uint64_t recordId, Reader reader,
                   const EvtxWriterOptions& options) {
    SeenEvent expected;
    expected.Provider = ToUtf8(event.Provider);
    expected.Guid = Upper(ToUtf8(event.ProviderGuid));
    // Readers show a GUID in braces, so they are added if the event gave it without them. An empty
    // GUID stays empty and stands for a missing attribute.
    if (!expected.Guid.empty() && expected.Guid.front() != '{') {
        expected.Guid = "{" + expected.Guid + "}";
    }
    expected.SourceName = ToUtf8(event.EventSourceName);
    expected.EventId = std::to_string(event.EventId);
    // No Qualifiers and Qualifiers of zero are different things: the first expects an empty text,
    // the second "0".
    expected.Qualifiers = event.Qualifiers ? std::to_string(*event.Qualifiers) : "";
    expected.Level = std::to_string(event.Level);
    expected.Time = event.TimeCreated;
    expected.RecordId = std::to_string(recordId);
    expected.Channel = ToUtf8(event.Channel);
    expected.Computer = ToUtf8(event.Computer);
    expected.UserId = ToUtf8(event.UserId);
    expected.Binary = event.Binary ? Hex(*event.Binary) : "";
    for (const EvtxDataItem& item : event.Data) {
        expected.Data.emplace_back(ToUtf8(item.Name), ToUtf8(item.Value));
    }
    // python-evtx shows a NULL string array as one empty <Data>.
    if (reader == Reader::PythonEvtx && event.Data.empty() && WrittenAsArray(event, options)) {
        expected.Data.emplace_back("", "");
    }
    return expected;
}

std::string Describe(const SeenEvent& e) {
    std::string text = "record " + e.RecordId + " " + e.Provider + " " + e.Guid + " " +
                       e.SourceName + " id " + e.EventId + " q " + e.Qualifiers + " level " +
                       e.Level + " time " + std::to_string(e.Time) + " " + e.Channel + " " +
                       e.Computer + " user " + e.UserId + " binary " + e.Binary + " data";
    for (const auto& [name, value] : e.Data) {
        text += " [" + name + "=" + value + "]";
    }
    return text;
}

// python-evtx computes times through floating point: a few microseconds off.
bool SameEvent(const SeenEvent& expected, const SeenEvent& seen, Reader reader) {
    // 50 ticks are 5 microseconds. An event at kBase + 1 that python-evtx shows as kBase is one
    // tick off and passes; for evtxexport and the engine the same tick is a failure.
    const FileTime tolerance = reader == Reader::PythonEvtx ? 50 : 0;
    // Takes the smaller time from the larger, so the result does not wrap around when the reader's
    // time is the later one.
    const FileTime difference =
        expected.Time > seen.Time ? expected.Time - seen.Time : seen.Time - expected.Time;
    return difference <= tolerance && expected.Provider == seen.Provider &&
           expected.Guid == seen.Guid && expected.SourceName == seen.SourceName &&
           expected.EventId == seen.EventId && expected.Qualifiers == seen.Qualifiers &&
           expected.Level == seen.Level && expected.RecordId == seen.RecordId &&
           expected.Channel == seen.Channel && expected.Computer == seen.Computer &&
           expected.UserId == seen.UserId && expected.Binary == seen.Binary &&
           expected.Data == seen.Data;
}

// ---------------------------------------------------------------------------
// Running the readers.

std::string Quoted(const std::u16string& path) {
    // The single quotes keep the shell from splitting or expanding the path. This holds for paths
    // that contain no single quote themselves.
    return "'" + ToUtf8(path) + "'";
}

// The command's standard output and error, one after the other.
std::string RunTool(const TempFolder& folder, const std::string& command) {
    // Every run in a folder uses the same two files. The shell empties them on redirection, so
    // nothing of an earlier run is left, but the text has to be read before the next run starts.
    const std::u16string out = folder.PathOf(u"reader-output.txt");
    const std::u16string err = folder.PathOf(u"reader-errors.txt");
    const std::string line = command + " > " + Quoted(out) + " 2> " + Quoted(err);
    // A failing command still returns all it printed, after a line that names it. Events printed
    // before the failure can thus still be parsed, and the error text is at hand for the test's
    // message.
    if (std::system(line.c_str()) != 0) {
        return "(failed: " + command + ")\n" + testing::ReadWholeFile(out) +
               testing::ReadWholeFile(err);
    }
    return testing::ReadWholeFile(out) + testing::ReadWholeFile(err);
}

#ifdef _WIN32
#define SKIP_WITHOUT_READERS() GTEST_SKIP() << "the readers are Linux programs"
#else
// Missing readers fail the test here instead of skipping it, so an incomplete setup is not
// mistaken for a pass. ASSERT_TRUE and GTEST_SKIP return from the function they stand in, so the
// macro has to be used directly in the test's body, before any other work.
#define SKIP_WITHOUT_READERS()                                                                  \
    ASSERT_TRUE(HaveTool("evtxexport") && HaveTool("evtx_dump.py") && HaveTool("evtx_info.py")) \
        << "libevtx-utils and python3-evtx are missing (scripts/setup installs them)"
#endif

// Reads the file with a reader and checks it shows exactly the events.
void ExpectReaderSees(const TempFolder& folder, const std::u16string& path, Reader reader,
                      const std::vector<EvtxEvent>& events, const EvtxWriterOptions& options) {
    // For the two external readers only: a Reader other than Evtxexport would run evtx_dump.py.
    // The engine has ExpectEngineSees.
    const std::string output =
        RunTool(folder, (reader == Reader::Evtxexport ? "evtxexport -f xml " : "evtx_dump.py ") +
                            Quoted(path));
    const ReaderOutput parsed = ParseReaderXml(output);
    const char* name = reader == Reader::Evtxexport ? "evtxexport" : "evtx_dump.py";
    // The counts must match before events are paired by index below. A failed ASSERT leaves this
    // function but not the test that called it, so the other reader is still checked.
    ASSERT_EQ(parsed.Events.size(), events.size())
        << name << " read a different number of events; besides the events it said:\n"
        << parsed.Stray.substr(0, 2000);
    // Follows the writer's numbering: ids start at 1, a nonzero EventRecordId sets the count anew,
    // and later events go on from there. With 1000 on the first event, the second is expected as
    // 1001.
    std::uint64_t recordId = 1;
    int failures = 0;
    // Stops after five differing events, as one mistake in the writer can spoil thousands of them
    // in the same way.
    for (std::size_t i = 0; i < events.size() && failures < 5; ++i) {
        if (events[i].EventRecordId != 0) {
            recordId = events[i].EventRecordId;
        }
        const SeenEvent expected = Expected(events[i], recordId++, reader, options);
        const SeenEvent seen = Seen(parsed.Events[i], reader);
        if (!SameEvent(expected, seen, reader)) {
            ++failures;
            ADD_FAILURE() << name << ", event " << i << "\n  wrote " << Describe(expected)
                          << "\n  reads " << Describe(seen);
        }
    }
}

// evtx_info.py's verdicts on the checksums: the file header's, then each
// chunk's header and data ("pass pass"), or "[INVALID]" for a chunk it
// cannot read.
std::vector<std::string> ChecksumVerdicts(const TempFolder& folder, const std::u16string& path) {
    const std::string output = RunTool(folder, "evtx_info.py " + Quoted(path));
    std::vector<std::string> verdicts;
    std::size_t at = 0;
    while (at < output.size()) {
        // The last line may lack a line break; find then gives npos, and the minimum turns that
        // into the end of the output.
        const std::size_t end = std::min(output.find('\n', at), output.size());
        const std::string line = output.substr(at, end - at);
        at = end + 1;
        // This test comes first because the file header's line may end in "pass" as well, and
        // there only the last word is wanted.
        if (line.starts_with("Check sum")) {
            verdicts.push_back(line.substr(line.rfind(' ') + 1));
        } else if (line.find("[INVALID]") != std::string::npos) {
            verdicts.push_back("[INVALID]");
        } else if (line.size() > 14 && (line.ends_with("pass") || line.ends_with("fail"))) {
            // Eleven characters are two four-letter verdicts and the three spaces between them, as
            // in "pass   pass". The length test above guarantees that the line has that many.
            verdicts.push_back(line.substr(line.size() - 11));
        }
    }
    return verdicts;
}

// ---------------------------------------------------------------------------

TEST(EvtxWriterOracle, EveryKindOfEventReadsBackInBothReaders) {
    SKIP_WITHOUT_READERS();
    const std::vector<EvtxEvent> events = EveryKind();
    // Unnamed items as Windows writes them (one string array), and one
    // <Data> element each.
    for (const bool asArray : {true, false}) {
        SCOPED_TRACE(asArray ? "unnamed items as an array" : "unnamed items one by one");
        EvtxWriterOptions options;
        options.UnnamedDataAsArray = asArray;
        EvtxWriter writer(options);
        for (const EvtxEvent& event : events) {
            ASSERT_TRUE(writer.Add(event));
        }
        // The expected verdicts below count on this: one entry for the file header and one for a
        // single chunk.
        EXPECT_EQ(writer.ChunkCount(), 1u);
        TempFolder folder;
        const std::u16string path = folder.PathOf(u"System.evtx");
        ASSERT_TRUE(writer.WriteFile(path));
        ExpectReaderSees(folder, path, Reader::Evtxexport, events, options);
        ExpectReaderSees(folder, path, Reader::PythonEvtx, events, options);
        EXPECT_EQ(ChecksumVerdicts(folder, path),
                  (std::vector<std::string>{"pass", "pass   pass"}));
    }
}

TEST(EvtxWriterOracle, ThousandsOfEventsSpanManyChunks) {
    SKIP_WITHOUT_READERS();
    testing::SystemLogScenario scenario;
    // The 4096-byte file header and 17 chunks of 65536 bytes, 1,118,208 bytes together.
    scenario.TargetBytes = 4096 + 17 * 65536;
    scenario.Computers = 2;
    EvtxWriter writer;
    std::vector<EvtxEvent> events;
    // The scenario also hands back the events it wrote, which become the expected values for both
    // readers.
    ASSERT_TRUE(testing::WriteSystemLogScenario(scenario, writer, &events));
    ASSERT_GE(events.size(), 3000u);
    ASSERT_GE(writer.ChunkCount(), 16u);
    TempFolder folder;
    const std::u16string path = folder.PathOf(u"System.evtx");
    ASSERT_TRUE(writer.WriteFile(path));
    // The empty options are the defaults, and must remain those the writer above was made with.
    ExpectReaderSees(folder, path, Reader::Evtxexport, events, {});
    ExpectReaderSees(folder, path, Reader::PythonEvtx, events, {});
    // One entry for each chunk and one in front for the file header, which has a single checksum
    // verdict instead of two.
    std::vector<std::string> expected(writer.ChunkCount() + 1, "pass   pass");
    expected[0] = "pass";
    EXPECT_EQ(ChecksumVerdicts(folder, path), expected);
}

// The damage options, as the readers see them: 35 events, 10 to a chunk (and
// a writer without events, for comparison).
TEST(EvtxWriterOracle, DamagedFilesLookDamagedToTheReaders) {
    SKIP_WITHOUT_READERS();
    struct Case {
        const char* Name;
        std::size_t Events;
        testing::EvtxDamage Damage;
        std::vector<std::uint64_t> IdsRead;  // by evtxexport
        std::vector<std::string> Verdicts;   // of evtx_info.py
    };
    // The ids from first to last, both included, followed by the ids in "more". With 1, 10 and 21
    // to 35 this leaves out 11 to 20, the records of the second chunk.
    const auto ids = [](std::uint64_t first, std::uint64_t last, std::vector<std::uint64_t> more) {
        std::vector<std::uint64_t> list;
        for (std::uint64_t id = first; id <= last; ++id) {
            list.push_back(id);
        }
        list.insert(list.end(), more.begin(), more.end());
        return list;
    };
    const std::string pass = "pass   pass";
    const std::string fail = "fail   fail";
    // 35 events at 10 to a chunk make chunks of 10, 10, 10 and 5, hence five verdicts with the
    // file header's. The damage is given by position: chunk indexes counted from zero, so {1} is
    // the second chunk; whether checksums are zero; and the size to cut the file to. The cut at
    // 4096 + 2 * 65536 + 1000 = 136,168 bytes falls 1000 bytes into the third chunk.
    std::vector<Case> cases = {
        {"undamaged", 35, {}, ids(1, 35, {}), {"pass", pass, pass, pass, pass}},
        {"no events: one empty chunk", 0, {}, {}, {"pass", pass}},
        // Readers read on; the checksums are wrong.
        {"zero checksums", 35, {{}, true, {}}, ids(1, 35, {}), {"fail", fail, fail, fail, fail}},
        // The second chunk is not read.
        {"bad chunk signature",
         35,
         {{1}, false, {}},
         ids(1, 10, {21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35}),
         {"pass", pass, "[INVALID]", pass, pass}},
        // Cut inside the third chunk: the first two are read.
        {"truncated", 35, {{}, false, 4096 + 2 * 65536 + 1000}, ids(1, 20, {}), {}},
    };
    std::vector<EvtxEvent> events;
    // No record ids are set, so they run from 1 to 35 and show directly which chunk a record was
    // in.
    for (int i = 0; i < 35; ++i) {
        events.push_back(ClassicEvent(u"EventLog", i % 2 ? 6006 : 6005, At(i), u"PC"));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EvtxWriterOptions options;
        options.MaxRecordsPerChunk = 10;
        options.Damage = c.Damage;
        TempFolder folder;
        const std::u16string path =
            folder.WriteFile(u"System.evtx", MakeEvtx(std::span(events).first(c.Events), options));
        const ReaderOutput read =
            ParseReaderXml(RunTool(folder, "evtxexport -f xml " + Quoted(path)));
        std::vector<std::uint64_t> seenIds;
        for (const XmlElement& event : read.Events) {
            // A record without a readable id becomes 0, which none of the expected lists contains,
            // so it cannot pass unnoticed.
            seenIds.push_back(
                std::strtoull(Seen(event, Reader::Evtxexport).RecordId.c_str(), nullptr, 10));
        }
        EXPECT_EQ(seenIds, c.IdsRead);
        // An empty list means that the case makes no statement about the checksums, as for the
        // truncated file.
        if (!c.Verdicts.empty()) {
            EXPECT_EQ(ChecksumVerdicts(folder, path), c.Verdicts);
        }
    }
}

// ---------------------------------------------------------------------------
// The program's engine reads the same files to the same values (every build).

// Each event's XML from the builtin engine, one after the other.
std::string EngineXml(const std::u16string& path) {
    const WevtFunctions& wevt = BuiltinWevtFunctions();
    // The forward direction returns events in the order of the file, which ExpectEngineSees needs
    // to pair them with the written ones by index.
    const EvtHandle query =
        wevt.Query(nullptr, path.c_str(), u"*", kEvtQueryFilePath | kEvtQueryForwardDirection);
    if (query == nullptr) {
        return "(query failed)";
    }
    std::string xml;
    std::vector<char16_t> buffer(2048);
    std::array<EvtHandle, 64> events{};
    std::uint32_t returned = 0;
    // Fetches up to 64 handles at a time. The end of the results and an error both end the loop;
    // an early end then shows up as a wrong number of events.
    while (wevt.Next(query, static_cast<std::uint32_t>(events.size()), events.data(), 0, 0,
                     &returned)) {
        for (std::uint32_t i = 0; i < returned; ++i) {
            std::uint32_t used = 0;
            std::uint32_t properties = 0;
            int ok = wevt.Render(nullptr, events[i], kEvtRenderEventXml,
                                 static_cast<std::uint32_t>(buffer.size() * 2), buffer.data(),
                                 &used, &properties);
            // On this error "used" holds the size needed in bytes, while the buffer counts 16-bit
            // units: 6000 bytes make it 3001 units, one to spare. The error code has to be read
            // before any other call can replace it. The larger buffer is kept for the events that
            // follow.
            if (!ok && LastErrorCode() == kErrorInsufficientBuffer) {
                buffer.resize(used / 2 + 1);
                ok = wevt.Render(nullptr, events[i], kEvtRenderEventXml,
                                 static_cast<std::uint32_t>(buffer.size() * 2), buffer.data(),
                                 &used, &properties);
            }
            // A failed rendering leaves a text that is not an event, so the count in
            // ExpectEngineSees comes out short instead of the event being passed over in silence.
            xml += ok ? ToUtf8(buffer.data()) : "(render failed)";
            wevt.Close(events[i]);
        }
    }
    wevt.Close(query);
    return xml;
}

// The same comparison as ExpectReaderSees, but in process and without outside programs. Passing
// Reader::Engine means exact times, Binary taken as hexadecimal text and no extra item for an
// empty string array.
void ExpectEngineSees(const std::u16string& path, const std::vector<EvtxEvent>& events,
                      const EvtxWriterOptions& options) {
    const ReaderOutput parsed = ParseReaderXml(EngineXml(path));
    ASSERT_EQ(parsed.Events.size(), events.size())
        << "the engine read a different number of events; besides them:\n"
        << parsed.Stray.substr(0, 2000);
    std::uint64_t recordId = 1;
    int failures = 0;
    for (std::size_t i = 0; i < events.size() && failures < 5; ++i) {
        if (events[i].EventRecordId != 0) {
            recordId = events[i].EventRecordId;
        }
        const SeenEvent expected = Expected(events[i], recordId++, Reader::Engine, options);
        const SeenEvent seen = Seen(parsed.Events[i], Reader::Engine);
        if (!SameEvent(expected, seen, Reader::Engine)) {
            ++failures;
            ADD_FAILURE() << "engine, event " << i << "\n  wrote " << Describe(expected)
                          << "\n  reads " << Describe(seen);
        }
    }
}

// Needs no installed reader, so it also runs where the oracle tests are skipped. It covers the
// same two inputs as those: the hand-made events in both layouts, and the large scenario that
// spans many chunks.
TEST(EvtxWriterEngine, EngineReadsTheWritersFilesToTheSameValues) {
    TempFolder folder;
    for (const bool asArray : {true, false}) {
        SCOPED_TRACE(asArray ? "unnamed items as an array" : "unnamed items one by one");
        EvtxWriterOptions options;
        options.UnnamedDataAsArray = asArray;
        const std::vector<EvtxEvent> events = EveryKind();
        const std::u16string path = folder.WriteFile(u"kinds.evtx", MakeEvtx(events, options));
        ExpectEngineSees(path, events, options);
    }
    testing::SystemLogScenario scenario;
    scenario.TargetBytes = 4096 + 17 * 65536;
    scenario.Computers = 2;
    EvtxWriter writer;
    std::vector<EvtxEvent> events;
    ASSERT_TRUE(testing::WriteSystemLogScenario(scenario, writer, &events));
    const std::u16string path = folder.PathOf(u"System.evtx");
    ASSERT_TRUE(writer.WriteFile(path));
    ExpectEngineSees(path, events, {});
}

// ---------------------------------------------------------------------------
// The writer's own promises (every build).

TEST(EvtxWriter, RefusedEventLeavesNothingBehind) {
    // A plain event that the writer must still accept after each refusal. The cases below are
    // meant to be refused for one reason each, so their other fields are kept valid.
    EvtxEvent good = ClassicEvent(u"EventLog", 6005, kBase, u"PC");
    good.Data = {{u"", u"one"}};
    struct Case {
        const char* Name;
        EvtxEvent Event;
    };
    std::vector<Case> cases;
    EvtxEvent badGuid =
        ManifestEvent(u"P", u"{331C3B3A-2005-44C2-AC5E-77220C37D6B}", 1, kBase, u"PC");
    cases.push_back({"GUID one digit short", badGuid});
    EvtxEvent badSid = ManifestEvent(u"P", kKernelPowerGuid, 1, kBase, u"PC");
    badSid.UserId = u"S-1-5-x";
    cases.push_back({"SID with a letter", badSid});
    EvtxEvent longValue = ManifestEvent(u"P", kKernelPowerGuid, 1, kBase, u"PC");
    // 40000 characters take 80000 bytes in UTF-16, more than the 65535 a 16-bit size can express.
    longValue.Data = {{u"Long", std::u16string(40000, u'x')}};
    cases.push_back({"value beyond 16-bit size", longValue});
    // Fits every size field, but no chunk: it defines names and templates
    // before the writer finds out.
    EvtxEvent huge = ManifestEvent(u"Microsoft-Windows-Huge", kKernelPowerGuid, 1, kBase, u"PC");
    // Each value takes only 800 bytes, but a hundred of them take 80000, more than the 65536 bytes
    // of a chunk. The two letters make the names differ, from "ItemAa" for 0 through "ItemBb" for
    // 27 to "ItemVd" for 99, so every item brings a name of its own to define.
    for (int i = 0; i < 100; ++i) {
        huge.Data.push_back({u"Item" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                                 std::u16string(1, static_cast<char16_t>(u'a' + i / 26)),
                             std::u16string(400, u'v')});
    }
    cases.push_back({"record larger than a chunk", huge});

    // The reference file comes from a writer that has not refused anything. Comparing whole files
    // reveals any leftover, be it a used-up record id, a name, a template or a changed checksum.
    const std::vector<std::uint8_t> alone = MakeEvtx(std::span(&good, 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EvtxWriter writer;
        EXPECT_FALSE(writer.Add(c.Event));
        EXPECT_EQ(writer.EventCount(), 0u);
        ASSERT_TRUE(writer.Add(good));
        // Same record id, same names and templates: the same file.
        EXPECT_EQ(writer.Bytes(), alone);
    }
}

// A record that does not fit the rest of a chunk starts the next one, and
// its attempt in the full chunk leaves no trace there (the names and template
// it defined, and the hash tables pointing at them): the file equals one whose
// chunks were cut by a record count.
TEST(EvtxWriter, RecordOverflowingAChunkMovesWhole) {
    // Each filler's value takes 4000 bytes, so a chunk holds no more than sixteen, and its
    // remaining space is known to within about one filler.
    const auto filler = [](int i) {
        EvtxEvent event = ClassicEvent(u"EventLog", 6005, At(i), u"PC");
        event.Data = {{u"", std::u16string(2000, u'v')}};
        return event;
    };
    // How many fillers the first chunk takes.
    EvtxWriter probe;
    int fit = 0;
    while (probe.ChunkCount() < 2) {
        ASSERT_TRUE(probe.Add(filler(fit++)));
    }
    // The loop also counted the filler that opened the second chunk. If the sixteenth did so, fit
    // is 16 here and becomes 15, the number the first chunk holds.
    --fit;
    // One filler fewer, then an event too big for the space left: the first
    // of its kind, so it brings names and a template of its own.
    std::vector<EvtxEvent> events;
    // Adds fit - 1 fillers. The space left takes one more filler but not two, and the big event's
    // 10000-byte value is meant to exceed it.
    for (int i = 0; i + 1 < fit; ++i) {
        events.push_back(filler(i));
    }
    EvtxEvent big =
        ManifestEvent(u"Microsoft-Windows-Kernel-Power", kKernelPowerGuid, 41, At(fit), u"PC");
    big.Data = {{u"Big", std::u16string(5000, u'b')}};
    big.Binary = std::vector<std::uint8_t>(16, 0xAB);
    events.push_back(big);

    EvtxWriter writer;
    for (const EvtxEvent& event : events) {
        ASSERT_TRUE(writer.Add(event));
    }
    // Makes sure that the big event really did overflow. Had it fitted into the first chunk, the
    // comparison below would be between files cut at different places.
    ASSERT_EQ(writer.ChunkCount(), 2u);
    EvtxWriterOptions cut;
    // This limit equals the number of fillers, so the reference writer starts the second chunk
    // before it tries the big event and has no failed attempt to undo.
    cut.MaxRecordsPerChunk = events.size() - 1;
    EXPECT_EQ(writer.Bytes(), MakeEvtx(events, cut));
}

TEST(EvtxWriter, FileSizeAndScenarioAreStable) {
    // 0xCBF43926 is the well-known check value of the standard CRC-32 for these nine digits. The
    // length of 9 leaves out the string's terminating zero.
    EXPECT_EQ(testing::EvtxCrc32(std::span(reinterpret_cast<const std::uint8_t*>("123456789"), 9)),
              0xCBF43926u);
    testing::SystemLogScenario scenario;
    scenario.TargetBytes = 300'000;
    scenario.Computers = 3;
    EvtxWriter first;
    EvtxWriter second;
    // Two writers given the same scenario must produce the same bytes, so the scenario may depend
    // on its settings alone and not on the clock or on unseeded random numbers.
    ASSERT_TRUE(testing::WriteSystemLogScenario(scenario, first));
    ASSERT_TRUE(testing::WriteSystemLogScenario(scenario, second));
    const std::vector<std::uint8_t> bytes = first.Bytes();
    EXPECT_EQ(bytes, second.Bytes());
    EXPECT_EQ(bytes.size(), first.FileSize());
    EXPECT_GE(bytes.size(), scenario.TargetBytes);
    // Files grow by whole chunks, so the target is overshot by less than one: four chunks give
    // 4096 + 4 * 65536 = 266,240 bytes, too few for 300,000, and five give 331,776.
    EXPECT_LT(bytes.size(), scenario.TargetBytes + 65536);
    // Another seed has to change the file, which shows that the seed really reaches the events.
    scenario.Seed = 2;
    EvtxWriter other;
    ASSERT_TRUE(testing::WriteSystemLogScenario(scenario, other));
    EXPECT_NE(other.Bytes(), bytes);
}

}  // namespace
}  // namespace uledger
