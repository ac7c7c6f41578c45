#include "eventlog/classic_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "evt_writer.h"
#include "platform/files.h"
#include "temp_folder.h"

namespace uledger {
namespace {

using testing::EvtRecord;
using testing::MakeEvtRecord;

// A stand-in for the classic service: whole records, as many as fit in each
// read, from a list or made on demand.
struct FakeLog {
    std::vector<std::vector<std::uint8_t>> Records;
    // When set, records are made on demand instead: Generated(i) for i below
    // GeneratedCount.
    std::size_t GeneratedCount = 0;
    std::vector<std::uint8_t> (*Generated)(std::size_t index) = nullptr;
    std::size_t Next = 0;
    std::size_t Reads = 0;
    std::size_t FailAfterReads = static_cast<std::size_t>(-1);
    bool Closed = false;

    std::size_t Count() const { return Generated ? GeneratedCount : Records.size(); }
    std::vector<std::uint8_t> At(std::size_t index) const {
        return Generated ? Generated(index) : Records[index];
    }
};

FakeLog* fakeLog = nullptr;
const auto kLogHandle = reinterpret_cast<EventLogHandle>(0x4C);

EventLogHandle FakeOpenBackup(const char16_t*, const char16_t*) {
    return kLogHandle;
}

int FakeRead(EventLogHandle log, std::uint32_t flags, std::uint32_t, void* buffer,
             std::uint32_t size, std::uint32_t* bytesRead, std::uint32_t* needed) {
    EXPECT_EQ(log, kLogHandle);
    EXPECT_EQ(flags, kEventLogSequentialRead | kEventLogForwardsRead);
    EXPECT_EQ(size, ClassicEventLogReader::kReadBufferSize);
    *bytesRead = 0;
    if (fakeLog->Reads++ >= fakeLog->FailAfterReads || fakeLog->Next >= fakeLog->Count()) {
        SetLastErrorCode(kErrorHandleEof);
        return 0;
    }
    auto* out = static_cast<std::uint8_t*>(buffer);
    while (fakeLog->Next < fakeLog->Count()) {
        const std::vector<std::uint8_t> record = fakeLog->At(fakeLog->Next);
        if (*bytesRead + record.size() > size) {
            if (*bytesRead == 0) {
                *needed = static_cast<std::uint32_t>(record.size());
                SetLastErrorCode(kErrorInsufficientBuffer);
                return 0;
            }
            break;
        }
        std::memcpy(out + *bytesRead, record.data(), record.size());
        *bytesRead += static_cast<std::uint32_t>(record.size());
        ++fakeLog->Next;
    }
    return 1;
}

int FakeClose(EventLogHandle) {
    fakeLog->Closed = true;
    return 1;
}

constexpr AdvapiFunctions kFakeFunctions = {nullptr, FakeOpenBackup, FakeRead, FakeClose, nullptr};

struct Delivered {
    std::uint32_t RecordNumber;
    FileTime TimeGenerated;
    std::int32_t Index;
    std::u16string Source;
    std::u16string Computer;
    std::vector<std::u16string> Strings;
    bool HasSid;
    std::vector<std::uint8_t> Data;
};

class CollectingSink : public ClassicRecordSink {
  public:
    int OnRecord(const ClassicRecordView& view) override {
        Delivered item{view.Record->RecordNumber,
                       view.TimeGenerated,
                       view.Index,
                       view.SourceName,
                       view.ComputerName,
                       {},
                       view.UserSid != nullptr,
                       {view.Data, view.Data + view.Record->DataLength}};
        const char16_t* text = view.Strings;
        for (std::uint16_t i = 0; i < view.Record->NumStrings; ++i) {
            item.Strings.emplace_back(text);
            text += item.Strings.back().size() + 1;
        }
        Items.push_back(std::move(item));
        return 0;  // ignored by the reader
    }
    std::vector<Delivered> Items;
};

EvtRecord Record(std::uint32_t number, std::uint32_t time) {
    EvtRecord record;
    record.RecordNumber = number;
    record.TimeGenerated = time;
    record.TimeWritten = time;
    return record;
}

std::vector<Delivered> ReadWith(FakeLog& log) {
    fakeLog = &log;
    ClassicEventLogReader reader(kFakeFunctions);
    CollectingSink sink;
    const EventLogHandle handle = reader.OpenLogFile(u"System.evt");
    EXPECT_EQ(handle, kLogHandle);
    reader.ReadAll(handle, sink);
    reader.CloseLog(handle);
    EXPECT_TRUE(log.Closed);
    fakeLog = nullptr;
    return sink.Items;
}

std::vector<std::uint32_t> Numbers(const std::vector<Delivered>& items) {
    std::vector<std::uint32_t> numbers;
    for (const Delivered& item : items) {
        numbers.push_back(item.RecordNumber);
    }
    return numbers;
}

TEST(ClassicTime, SecondsSince1970BecomeFiletimes) {
    EXPECT_EQ(ClassicTimeToFileTime(0), 116'444'736'000'000'000ULL);
    EXPECT_EQ(ClassicTimeToFileTime(86'400), 116'444'736'000'000'000ULL + 864'000'000'000ULL);
    EXPECT_EQ(ClassicTimeToFileTime(0xFFFFFFFFu),
              116'444'736'000'000'000ULL + 0xFFFFFFFFULL * 10'000'000ULL);
}

TEST(ClassicReader, EmptyLogDeliversNothing) {
    FakeLog log;
    EXPECT_TRUE(ReadWith(log).empty());
}

TEST(ClassicReader, DeliversInTimeOrderWithTheReadIndex) {
    FakeLog log;
    // The clock was set back before record 3; records 4 and 5 share a second.
    for (const auto& [number, time] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{
             {1, 1000}, {2, 2000}, {3, 500}, {4, 3000}, {5, 3000}}) {
        log.Records.push_back(MakeEvtRecord(Record(number, time)));
    }
    const std::vector<Delivered> items = ReadWith(log);
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(Numbers(items), (std::vector<std::uint32_t>{3, 1, 2, 4, 5}));
    EXPECT_EQ(items[0].Index, 2);
    EXPECT_EQ(items[1].Index, 0);
    EXPECT_EQ(items[4].Index, 4);
    EXPECT_EQ(items[0].TimeGenerated, ClassicTimeToFileTime(500));
}

// Events of the same second keep the order they were written in (a restart's
// Kernel-Power 41 and EventLog 6005 often share one), whether the rest of the
// log needs sorting or not. Enough records that a sort's own order would show.
TEST(ClassicReader, RecordsOfTheSameSecondKeepTheirOrder) {
    constexpr std::uint32_t kCount = 200;
    struct Case {
        const char* Name;
        std::uint32_t (*TimeOf)(std::uint32_t number);
    };
    const Case cases[] = {
        {"in time order, four to a second", [](std::uint32_t n) { return 1000 + n / 4; }},
        {"the clock set back every 50 records", [](std::uint32_t n) { return 1000 + n % 50 / 3; }},
        {"all in one second", [](std::uint32_t) { return 1000u; }},
    };
    for (const Case& test : cases) {
        FakeLog log;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> expected;  // time, number
        for (std::uint32_t number = 0; number < kCount; ++number) {
            log.Records.push_back(MakeEvtRecord(Record(number, test.TimeOf(number))));
            expected.emplace_back(test.TimeOf(number), number);
        }
        // By time, then by the order written.
        std::sort(expected.begin(), expected.end());
        std::vector<std::uint32_t> numbers;
        for (const auto& [time, number] : expected) {
            numbers.push_back(number);
        }
        EXPECT_EQ(Numbers(ReadWith(log)), numbers) << test.Name;
    }
}

TEST(ClassicReader, ViewsShowEveryPartOfTheRecord) {
    EvtRecord withAll = Record(7, 100);
    withAll.SourceName = u"USER32";
    withAll.ComputerName = u"PC-\u00c9T\u00c9";
    withAll.Strings = {u"C:\\Windows\\explorer.exe (PC)", u"", u"restart"};
    withAll.UserSid = testing::MakeSid(5, {18});
    withAll.Data = {1, 2, 3};
    EvtRecord bare = Record(8, 200);  // no strings, no SID, no data
    FakeLog log;
    log.Records = {MakeEvtRecord(withAll), MakeEvtRecord(bare)};

    const std::vector<Delivered> items = ReadWith(log);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].Source, u"USER32");
    EXPECT_EQ(items[0].Computer, u"PC-\u00c9T\u00c9");
    EXPECT_EQ(items[0].Strings, withAll.Strings);
    EXPECT_TRUE(items[0].HasSid);
    EXPECT_EQ(items[0].Data, withAll.Data);
    EXPECT_TRUE(items[1].Strings.empty());
    EXPECT_FALSE(items[1].HasSid);
    EXPECT_TRUE(items[1].Data.empty());
}

TEST(ClassicReader, AFailedReadDeliversWhatWasGathered) {
    FakeLog log;
    // Enough records for several reads of 0x7FFFF bytes.
    for (std::uint32_t i = 0; i < 20'000; ++i) {
        log.Records.push_back(MakeEvtRecord(Record(i + 1, 20'000 - i)));
    }
    log.FailAfterReads = 2;
    const std::vector<Delivered> items = ReadWith(log);
    ASSERT_FALSE(items.empty());
    EXPECT_LT(items.size(), 20'000u);
    EXPECT_EQ(items.size(), log.Next);
    EXPECT_TRUE(std::is_sorted(items.begin(), items.end(), [](const auto& a, const auto& b) {
        return a.TimeGenerated < b.TimeGenerated;
    }));
}

TEST(ClassicReader, UnsoundRecordsAreNotDelivered) {
    std::vector<std::uint8_t> unterminated = MakeEvtRecord(Record(2, 20));
    // The source name loses its terminator and runs into the record's end.
    for (std::size_t i = sizeof(EventLogRecordHeader); i + 4 < unterminated.size(); ++i) {
        unterminated[i] = 'x';
    }
    std::vector<std::uint8_t> badStrings = MakeEvtRecord(Record(3, 30));
    const std::uint32_t beyond = static_cast<std::uint32_t>(badStrings.size() + 8);
    std::memcpy(badStrings.data() + offsetof(EventLogRecordHeader, StringOffset), &beyond, 4);
    std::vector<std::uint8_t> manyStrings = MakeEvtRecord(Record(4, 40));
    const std::uint16_t many = 500;
    std::memcpy(manyStrings.data() + offsetof(EventLogRecordHeader, NumStrings), &many, 2);

    FakeLog log;
    log.Records = {MakeEvtRecord(Record(1, 10)), unterminated, badStrings, manyStrings,
                   MakeEvtRecord(Record(5, 50))};
    const std::vector<Delivered> items = ReadWith(log);
    EXPECT_EQ(Numbers(items), (std::vector<std::uint32_t>{1, 5}));
    // The records skipped still count in the index.
    EXPECT_EQ(items[1].Index, 4);
}

// Copies of one record with their number and time patched in: a million of
// them pass the 100 MiB delivery mark.
std::vector<std::uint8_t> GeneratedRecord(std::size_t index) {
    static const std::vector<std::uint8_t> model = [] {
        EvtRecord record = Record(0, 0);
        record.Strings = {u"0123456789"};
        return MakeEvtRecord(record);
    }();
    std::vector<std::uint8_t> bytes = model;
    const auto number = static_cast<std::uint32_t>(index + 1);
    const auto time = static_cast<std::uint32_t>(2'000'000 - index);
    std::memcpy(bytes.data() + offsetof(EventLogRecordHeader, RecordNumber), &number, 4);
    std::memcpy(bytes.data() + offsetof(EventLogRecordHeader, TimeGenerated), &time, 4);
    return bytes;
}

// Keeps only the order of delivery.
class OrderSink : public ClassicRecordSink {
  public:
    int OnRecord(const ClassicRecordView& view) override {
        Items.push_back({view.TimeGenerated, view.Index});
        return 1;
    }
    struct Item {
        FileTime Time;
        std::int32_t Index;
    };
    std::vector<Item> Items;
};

TEST(ClassicReader, LogsOverAHundredMegabytesComeInSortedRunsCountingOn) {
    const std::size_t recordSize = GeneratedRecord(0).size();
    FakeLog log;
    log.Generated = GeneratedRecord;
    log.GeneratedCount = ClassicEventLogReader::kDeliveryThreshold / recordSize + 20'000;
    fakeLog = &log;
    ClassicEventLogReader reader(kFakeFunctions);
    OrderSink sink;
    reader.ReadAll(reader.OpenLogFile(u"System.evt"), sink);
    fakeLog = nullptr;
    const std::vector<OrderSink::Item>& items = sink.Items;
    ASSERT_EQ(items.size(), log.GeneratedCount);

    // Times fall as record numbers rise, so sorting turns each run around;
    // where the second run begins, time drops back.
    std::vector<std::size_t> runStarts = {0};
    for (std::size_t i = 1; i < items.size(); ++i) {
        if (items[i].Time < items[i - 1].Time) {
            runStarts.push_back(i);
        }
    }
    ASSERT_EQ(runStarts.size(), 2u);
    const std::size_t firstRunLength = runStarts[1];
    EXPECT_GT(firstRunLength * recordSize, ClassicEventLogReader::kDeliveryThreshold);
    // The index counts on across the runs: the last of the first run is the
    // first record read, the first of the second run the last one read.
    EXPECT_EQ(items[firstRunLength - 1].Index, 0);
    EXPECT_EQ(static_cast<std::size_t>(items[firstRunLength].Index), items.size() - 1);
}

// A reader keeps its buffers from one log to the next (and frees them on
// request): a log read after a larger one gives its own records only, counted
// from 0, and reading goes on after the buffers were freed.
TEST(ClassicReader, OneReaderReadsLogAfterLogEachOnItsOwn) {
    const std::size_t recordSize = GeneratedRecord(0).size();
    FakeLog large;
    large.Generated = GeneratedRecord;
    large.GeneratedCount = 3 * ClassicEventLogReader::kReadBufferSize / recordSize;
    FakeLog small;
    small.Records = {MakeEvtRecord(Record(7, 700)), MakeEvtRecord(Record(8, 600))};

    ClassicEventLogReader reader(kFakeFunctions);
    const auto readLog = [&reader](FakeLog& log) {
        fakeLog = &log;
        log.Next = 0;
        OrderSink sink;
        reader.ReadAll(reader.OpenLogFile(u"System.evt"), sink);
        fakeLog = nullptr;
        return sink.Items;
    };
    const auto indexes = [](const std::vector<OrderSink::Item>& items) {
        std::vector<std::int32_t> result;
        for (const OrderSink::Item& item : items) {
            result.push_back(item.Index);
        }
        return result;
    };
    const std::vector<OrderSink::Item> first = readLog(large);
    ASSERT_EQ(first.size(), large.GeneratedCount);
    EXPECT_EQ(first.front().Index, static_cast<std::int32_t>(large.GeneratedCount - 1));
    EXPECT_EQ(first.back().Index, 0);

    const std::vector<OrderSink::Item> second = readLog(small);
    EXPECT_EQ(indexes(second), (std::vector<std::int32_t>{1, 0}));
    EXPECT_EQ(second.front().Time, ClassicTimeToFileTime(600));

    reader.ReleaseBuffers();
    EXPECT_EQ(indexes(readLog(small)), (std::vector<std::int32_t>{1, 0}));
    EXPECT_EQ(readLog(large).size(), large.GeneratedCount);
}

TEST(ClassicReader, MissingServiceReadsNothing) {
    ClassicEventLogReader reader(AdvapiFunctions{});
    EXPECT_EQ(reader.OpenLiveLog(nullptr), nullptr);
    EXPECT_EQ(reader.OpenLogFile(u"System.evt"), nullptr);
    CollectingSink sink;
    reader.ReadAll(nullptr, sink);
    EXPECT_TRUE(sink.Items.empty());
}

}  // namespace
}  // namespace uledger

namespace uledger {
namespace {

// The process's own table: the builtin engine on Linux and under Wine (whose
// event-log functions are stubs), the system's on Windows.
TEST(ClassicReaderProcessTable, ReadsAClassicLogFile) {
    const std::vector<EvtRecord> records = {Record(1, 1000), Record(2, 2000), Record(3, 1500)};
    const testing::TempFolder folder;
    const std::u16string path = folder.WriteFile(u"SysEvent.Evt", testing::MakeEvt(records).Bytes);

    ClassicEventLogReader reader;
    const EventLogHandle log = reader.OpenLogFile(path);
    ASSERT_NE(log, nullptr);
    CollectingSink sink;
    reader.ReadAll(log, sink);
    reader.CloseLog(log);
    EXPECT_EQ(Numbers(sink.Items), (std::vector<std::uint32_t>{1, 3, 2}));
}

}  // namespace
}  // namespace uledger
