/*
 * Drives the modern event log reader's ReadLog against a fake set of service functions and checks
 * which events reach OnEvent, in what order and with which path. The reader calls the fakes
 * through a WevtApi built from a function table, and they work on one shared FakeService: a query
 * opens a handle, next hands out an event, render copies its XML, and closing the event moves on
 * to the next document. A recording subclass keeps the ids and paths for comparison. The last test
 * uses the process's own table and a real log file written to a temporary folder.
 */
#include "eventlog/modern_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "evtx_writer.h"
#include "platform/files.h"
#include "temp_folder.h"
#include "util/text.h"
#include "util/utf.h"

namespace uledger {
namespace {

// A stand-in for the service: a query over canned XML documents, counting the
// handles it gave out and the ones closed.
struct FakeService {
    std::vector<std::u16string> Events;
    std::u16string QueriedPath;
    std::uint32_t QueriedFlags = 0;
    bool QueryFails = false;
    // Index into Events of the document to hand out next. Closing an event advances it, fetching
    // one does not.
    std::size_t Position = 0;
    std::set<std::uintptr_t> Open;
    // Handle value of the event handed out last and not yet closed, 0 when there is none.
    std::uintptr_t CurrentEvent = 0;
    // Starts above zero so that no handle is mistaken for null, and only counts up, so a closed
    // handle's value is never given out again.
    std::uintptr_t NextHandle = 100;

    EvtHandle NewHandle() {
        Open.insert(NextHandle);
        return reinterpret_cast<EvtHandle>(NextHandle++);
    }
};

// The fakes are plain functions without a context argument, so they reach the running test's state
// through this pointer. It is set only between the fixture's SetUp and TearDown.
FakeService* service = nullptr;

EvtHandle FakeQuery(EvtHandle, const char16_t* path, const char16_t*, std::uint32_t flags) {
    service->QueriedPath = path;
    service->QueriedFlags = flags;
    if (service->QueryFails) {
        SetLastErrorCode(kErrorEvtChannelNotFound);
        return nullptr;
    }
    return service->NewHandle();
}

// Fills one slot per call, hence the check on size. Position stays put, so a second call before
// the event is closed would give the same document under a new handle.
int FakeNext(EvtHandle, std::uint32_t size, EvtHandle* events, std::uint32_t, std::uint32_t,
             std::uint32_t* returned) {
    EXPECT_EQ(size, 1u);
    if (service->Position >= service->Events.size()) {
        *returned = 0;
        SetLastErrorCode(kErrorNoMoreItems);
        return 0;
    }
    const EvtHandle handle = service->NewHandle();
    service->CurrentEvent = reinterpret_cast<std::uintptr_t>(handle);
    events[0] = handle;
    *returned = 1;
    return 1;
}

int FakeRender(EvtHandle, EvtHandle event, std::uint32_t flags, std::uint32_t bufferSize,
               void* buffer, std::uint32_t* used, std::uint32_t* count) {
    EXPECT_EQ(flags, kEvtRenderEventXml);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(event), service->CurrentEvent);
    const std::u16string& xml = service->Events[service->Position];
    // The size is in bytes and includes the terminator: 10 characters need (10 + 1) * 2 = 22
    // bytes. It is reported even when the call fails, so the caller can learn how much room to
    // provide.
    const auto needed = static_cast<std::uint32_t>((xml.size() + 1) * sizeof(char16_t));
    *used = needed;
    *count = 0;
    if (buffer == nullptr || bufferSize < needed) {
        SetLastErrorCode(kErrorInsufficientBuffer);
        return 0;
    }
    std::memcpy(buffer, xml.c_str(), needed);
    return 1;
}

int FakeClose(EvtHandle handle) {
    const auto id = reinterpret_cast<std::uintptr_t>(handle);
    // Erasing nothing means the handle was closed twice or never given out, and either fails the
    // test.
    if (service->Open.erase(id) == 0) {
        ADD_FAILURE() << "closed a handle that is not open: " << id;
        return 0;
    }
    // Closing an event moves on to the next document.
    if (id == service->CurrentEvent) {
        service->CurrentEvent = 0;
        ++service->Position;
    }
    return 1;
}

// Entries go by position, so their order must follow the members of WevtFunctions.
constexpr WevtFunctions kFakeFunctions = {nullptr,   FakeQuery, FakeNext, FakeRender,
                                          FakeClose, nullptr,   nullptr};

// An empty time leaves out the TimeCreated element altogether instead of writing an empty one.
std::u16string EventXml(int id, std::u16string_view time) {
    std::u16string xml =
        u"<Event xmlns='http://schemas.microsoft.com/win/2004/08/events/event'><System>"
        u"<Provider Name='EventLog'/><EventID Qualifiers='32768'>";
    xml += FromUtf8(std::to_string(id));
    xml += u"</EventID><Level>4</Level>";
    if (!time.empty()) {
        xml += u"<TimeCreated SystemTime='";
        xml += time;
        xml += u"'/>";
    }
    xml += u"<Computer>PC01</Computer></System><EventData><Data>x</Data></EventData></Event>";
    return xml;
}

// Keeps what it was given; stops after StopAfter events when that is set.
class RecordingReader : public ModernEventLogReader {
  public:
    using ModernEventLogReader::ModernEventLogReader;

    int OnEvent(const RenderedEvent& event) override {
        Ids.push_back(event.EventId);
        Paths.emplace_back(FieldText(event.LogFilePath));
        // The event is recorded before the count is tested, so with StopAfter at 3 the calls
        // return 1, 1, 0 and three ids are kept.
        return StopAfter == 0 || Ids.size() < StopAfter ? 1 : 0;
    }

    std::vector<std::int32_t> Ids;
    std::vector<std::u16string> Paths;
    std::size_t StopAfter = 0;
};

class ModernReaderTest : public ::testing::Test {
  protected:
    void SetUp() override { service = &fake_; }
    void TearDown() override { service = nullptr; }

    FakeService fake_;
    WevtApi api_{kFakeFunctions};
};

TEST_F(ModernReaderTest, DeliversEveryTimedEventInLogOrder) {
    fake_.Events = {EventXml(6005, u"2024-03-01T08:00:00.0000000Z"),
                    EventXml(7036, u""),  // no creation time: dropped
                    EventXml(6006, u"2024-03-01T09:00:00.0000000Z"),
                    EventXml(6005, u"2024-03-01T10:00:00.0000000Z")};
    RecordingReader reader(api_);
    EXPECT_EQ(reader.ReadLog(nullptr, u"System", 0x101), 0u);
    EXPECT_EQ(fake_.QueriedPath, u"System");
    EXPECT_EQ(fake_.QueriedFlags, 0x101u);
    // The second 6005 must appear too: events sharing an id are not merged.
    EXPECT_EQ(reader.Ids, (std::vector<std::int32_t>{6005, 6006, 6005}));
    // A channel read names no file.
    EXPECT_EQ(reader.Paths, (std::vector<std::u16string>{u"", u"", u""}));
    // Covers the query's handle and those of all four events, including the one dropped for its
    // missing time.
    EXPECT_TRUE(fake_.Open.empty());
}

TEST_F(ModernReaderTest, FileReadsNameTheirFile) {
    fake_.Events = {EventXml(6005, u"2024-03-01T08:00:00Z")};
    RecordingReader reader(api_);
    EXPECT_EQ(reader.ReadLog(nullptr, u"C:\\logs\\System.evtx", 0x102), 0u);
    EXPECT_EQ(reader.Paths, (std::vector<std::u16string>{u"C:\\logs\\System.evtx"}));
}

TEST_F(ModernReaderTest, OnEventStoppingEndsTheReadWithEveryHandleClosed) {
    for (int i = 0; i < 6; ++i) {
        fake_.Events.push_back(EventXml(6000 + i, u"2024-03-01T08:00:00Z"));
    }
    RecordingReader reader(api_);
    reader.StopAfter = 3;
    // A stop asked for by OnEvent counts as success, so the result is 0 although three of the six
    // events are left unread.
    EXPECT_EQ(reader.ReadLog(nullptr, u"System", 0x101), 0u);
    EXPECT_EQ(reader.Ids, (std::vector<std::int32_t>{6000, 6001, 6002}));
    EXPECT_TRUE(fake_.Open.empty());
}

TEST_F(ModernReaderTest, FailedQueryReturnsItsErrorAndDeliversNothing) {
    fake_.QueryFails = true;
    // An event is waiting, so an empty id list shows that nothing is read once the query has
    // failed.
    fake_.Events = {EventXml(6005, u"2024-03-01T08:00:00Z")};
    RecordingReader reader(api_);
    EXPECT_EQ(reader.ReadLog(nullptr, u"System", 0x101), kErrorEvtChannelNotFound);
    EXPECT_TRUE(reader.Ids.empty());
}

TEST_F(ModernReaderTest, EventsLargerThanAnyBeforeGrowTheBuffer) {
    std::u16string big = EventXml(6005, u"2024-03-01T08:00:00Z");
    // The blanks go between elements, leaving the event's fields as they were while its XML grows
    // past 40,000 bytes. The small event after it checks that reading carries on normally with the
    // larger buffer.
    big.insert(big.find(u"<Data>x"), 20000, u' ');
    fake_.Events = {EventXml(6006, u"2024-03-01T07:00:00Z"), big,
                    EventXml(6006, u"2024-03-01T09:00:00Z")};
    RecordingReader reader(api_);
    reader.ReadLog(nullptr, u"System", 0x101);
    EXPECT_EQ(reader.Ids, (std::vector<std::int32_t>{6006, 6005, 6006}));
}

TEST(ModernReader, MissingServiceYieldsNothing) {
    WevtApi none{WevtFunctions{}};
    RecordingReader reader(none);
    // Clears whatever error code earlier work on this thread left behind.
    SetLastErrorCode(0);
    reader.ReadLog(nullptr, u"System", 0x101);
    EXPECT_TRUE(reader.Ids.empty());
    EXPECT_EQ(none.OpenSession(u"server"), nullptr);
}

}  // namespace
}  // namespace uledger

namespace uledger {
namespace {

// The process's own table: the builtin engine on Linux and under Wine (whose
// event-log functions are stubs), the system's on Windows.
TEST(ModernReaderProcessTable, ReadsAnEventLogFile) {
    testing::EvtxEvent start;
    start.Provider = u"EventLog";
    start.EventId = 6005;
    start.Qualifiers = 32768;
    start.TimeCreated = UnixSecondsToFileTime(1'700'000'000);
    start.Computer = u"PC01";
    // A copy of the start event, so only the id and the time differ: 6006, one hour later.
    testing::EvtxEvent stop = start;
    stop.EventId = 6006;
    stop.TimeCreated += 3600 * kTicksPerSecond;
    const std::vector<testing::EvtxEvent> events = {start, stop};
    const testing::TempFolder folder;
    const std::u16string path = folder.WriteFile(u"System.evtx", testing::MakeEvtx(events, {}));

    RecordingReader reader;
    EXPECT_EQ(reader.ReadLog(nullptr, path, kEvtQueryFilePath | kEvtQueryForwardDirection), 0u);
    EXPECT_EQ(reader.Ids, (std::vector<std::int32_t>{6005, 6006}));
    EXPECT_EQ(reader.Paths.front(), path);
}

}  // namespace
}  // namespace uledger
