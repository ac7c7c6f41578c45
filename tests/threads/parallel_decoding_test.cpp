// Decoding on worker threads: the chunk pipeline's order and bounds, the
// parallel reader's events against the one-thread reader's on every kind of
// file, whole loads whatever the number of threads, and cancellation. These
// are the tests the ThreadSanitizer build runs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "analysis/period_loader.h"
#include "engine/evtx/evtx_chunk_pipeline.h"
#include "engine/evtx/evtx_classic_view.h"
#include "engine/wevt_functions.h"
#include "eventlog/modern_reader.h"
#include "eventlog/parallel_evtx_reader.h"
#include "evt_writer.h"
#include "evtx_writer.h"
#include "platform/decode_threads.h"
#include "temp_folder.h"
#include "util/text.h"
#include "util/utf.h"

namespace uledger {
namespace {

using testing::EvtxEvent;
using testing::EvtxWriter;
using testing::EvtxWriterOptions;
using testing::TempFolder;

constexpr std::size_t kThreadCounts[] = {1, 2, 7};

// The loads of one test decode on this many threads.
class DecodeThreadsScope {
  public:
    explicit DecodeThreadsScope(std::size_t count) { SetDecodeThreadCount(count); }
    ~DecodeThreadsScope() { SetDecodeThreadCount(0); }
    DecodeThreadsScope(const DecodeThreadsScope&) = delete;
    DecodeThreadsScope& operator=(const DecodeThreadsScope&) = delete;
};

// Every field of an event, as text, so that two readings compare whole.
std::string Describe(const RenderedEvent& event) {
    std::string text = std::to_string(event.EventId) + ' ' + std::to_string(event.Level) + ' ' +
                       std::to_string(event.Task) + ' ' + std::to_string(event.Opcode) + ' ' +
                       std::to_string(event.TimeCreated) + ' ' + std::to_string(event.RecordId) +
                       ' ' + std::to_string(event.ProcessId) + ' ' +
                       std::to_string(event.ThreadId) + ' ' + std::to_string(event.Keywords);
    for (const std::u16string_view field :
         {FieldText(event.Computer), FieldText(event.Channel), FieldText(event.ProviderName),
          FieldText(event.LogFilePath)}) {
        text += '|' + ToUtf8(field);
    }
    for (std::size_t i = 0; i < event.DataValues.Count; ++i) {
        text += '|' + ToUtf8(event.DataNames.View(i)) + '=' + ToUtf8(event.DataValues.View(i));
    }
    return text;
}

// The events of a file as the newer reader gives them through the builtin
// engine on this thread alone.
class OneThreadReader : public ModernEventLogReader {
  public:
    OneThreadReader() : ModernEventLogReader(api_) {}
    int OnEvent(const RenderedEvent& event) override {
        events.push_back(Describe(event));
        return 1;
    }
    std::vector<std::string> events;

  private:
    WevtApi api_{BuiltinWevtFunctions()};
};

std::vector<std::string> ReadOnOneThread(const std::u16string& path) {
    OneThreadReader reader;
    reader.ReadLog(nullptr, path, kEvtQueryFilePath | kEvtQueryForwardDirection);
    return reader.events;
}

std::vector<std::string> ReadInParallel(const std::u16string& path, std::size_t workers,
                                        bool* opened = nullptr) {
    std::vector<std::string> events;
    const bool read = ReadEvtxFileInParallel(path, workers, [&](const RenderedEvent& event) {
        events.push_back(Describe(event));
        return 1;
    });
    if (opened != nullptr) {
        *opened = read;
    }
    return events;
}

// A generated System log of several computers, spread over many small chunks.
std::vector<std::uint8_t> ScenarioLog(std::uint64_t seed, std::size_t recordsPerChunk,
                                      EvtxWriterOptions options = {}) {
    options.MaxRecordsPerChunk = recordsPerChunk;
    EvtxWriter writer(options);
    testing::SystemLogScenario scenario;
    scenario.TargetBytes = 40 * 65536;
    scenario.Computers = 2;
    scenario.Seed = seed;
    EXPECT_TRUE(testing::WriteSystemLogScenario(scenario, writer));
    return writer.Bytes();
}

// Spoils the framing of the record at the middle of a chunk: the reader
// must go on at the next sound record.
void SpoilRecordInChunk(std::vector<std::uint8_t>& bytes, std::size_t chunk) {
    const std::size_t start = 4096 + chunk * 65536;
    // The first record begins right after the chunk header; the second's
    // signature is found by a search, so that sizes need not be known.
    std::size_t at = start + 512 + 4;
    while (at + 4 < start + 65536 && !(bytes[at] == 0x2A && bytes[at + 1] == 0x2A &&
                                       bytes[at + 2] == 0 && bytes[at + 3] == 0)) {
        ++at;
    }
    ASSERT_LT(at + 8, start + 65536);
    bytes[at + 4] ^= 0x5A;  // its size no longer matches the copy at its end
}

// ---------------------------------------------------------------------------

TEST(ChunkPipeline, ChunksComeInOrderAndNoMoreThanTheWindowWaitAtOnce) {
    const std::vector<std::uint8_t> bytes = ScenarioLog(3, 4);
    const std::shared_ptr<const evtx::EvtxFile> file = evtx::EvtxFile::Borrow(bytes);
    ASSERT_TRUE(file);
    std::vector<std::uint32_t> order = evtx::ChunksOldestFirst(*file);
    ASSERT_GT(order.size(), 30u);
    // Any order of places is decoded in that order: reversed here.
    std::reverse(order.begin(), order.end());

    for (const std::size_t workers : {1, 3, 8}) {
        SCOPED_TRACE(workers);
        const std::size_t window = evtx::ChunkPipeline::WindowSizeFor(workers);
        std::vector<std::uint32_t> slotAt(window, UINT32_MAX);
        std::atomic<int> outstanding{0};
        std::atomic<int> mostOutstanding{0};
        std::mutex randomLock;
        std::mt19937 random(7);
        evtx::ChunkPipeline pipeline(
            *file, order, workers,
            [&](std::size_t worker, std::span<const std::uint8_t> chunk, std::uint32_t slot,
                std::size_t place) {
                EXPECT_LT(worker, workers);
                EXPECT_EQ(chunk.size(), 65536u);
                int pause = 0;
                {
                    const std::lock_guard<std::mutex> guard(randomLock);
                    pause = static_cast<int>(random() % 300);
                }
                std::this_thread::sleep_for(std::chrono::microseconds(pause));
                slotAt[place] = slot;
                const int now = ++outstanding;
                int most = mostOutstanding;
                while (now > most && !mostOutstanding.compare_exchange_weak(most, now)) {
                }
            });
        ASSERT_EQ(pipeline.ChunkCount(), order.size());
        for (std::size_t position = 0; position < order.size(); ++position) {
            const std::size_t place = pipeline.Take(position);
            EXPECT_EQ(slotAt[place], order[position]) << "position " << position;
            --outstanding;
            pipeline.GiveBack(position);
        }
        EXPECT_LE(mostOutstanding.load(), static_cast<int>(window));
    }
}

TEST(ChunkPipeline, EndsCleanlyWhenTheReaderStopsEarly) {
    const std::vector<std::uint8_t> bytes = ScenarioLog(4, 2);
    const std::shared_ptr<const evtx::EvtxFile> file = evtx::EvtxFile::Borrow(bytes);
    ASSERT_TRUE(file);
    std::atomic<std::size_t> decoded{0};
    {
        evtx::ChunkPipeline pipeline(*file, evtx::ChunksOldestFirst(*file), 4,
                                     [&](std::size_t, std::span<const std::uint8_t>, std::uint32_t,
                                         std::size_t) { ++decoded; });
        pipeline.Take(0);
        pipeline.GiveBack(0);
        pipeline.Take(1);
        // Destroyed while the workers wait for places the reader still holds.
    }
    EXPECT_LE(decoded.load(), 1 + evtx::ChunkPipeline::WindowSizeFor(4));
    // No chunks at all: no thread has anything to wait for.
    const std::vector<std::uint32_t> none;
    evtx::ChunkPipeline empty(*file, none, 4,
                              [&](std::size_t, std::span<const std::uint8_t>, std::uint32_t,
                                  std::size_t) { ADD_FAILURE() << "nothing to decode"; });
    EXPECT_EQ(empty.ChunkCount(), 0u);
}

struct FileCase {
    const char* What;
    std::vector<std::uint8_t> Bytes;
};

// Files of every layout and damage the engine reads.
std::vector<FileCase> EveryKindOfFile() {
    std::vector<FileCase> cases;
    cases.push_back({"many small chunks", ScenarioLog(1, 3)});
    cases.push_back({"full chunks", ScenarioLog(2, 0)});
    {
        EvtxWriterOptions wrapped;
        wrapped.WrapChunks = 5;
        cases.push_back({"wrapped", ScenarioLog(3, 4, wrapped)});
        wrapped.FileFlags = 1;  // dirty: the chunks' own numbers order them
        cases.push_back({"wrapped, dirty header", ScenarioLog(4, 4, wrapped)});
    }
    {
        EvtxWriterOptions damaged;
        damaged.Damage.BadSignatureChunks = {2, 9};
        cases.push_back({"damaged chunks", ScenarioLog(5, 4, damaged)});
        damaged.Damage = {};
        damaged.Damage.ZeroChecksums = true;
        cases.push_back({"no checksums", ScenarioLog(6, 4, damaged)});
    }
    {
        std::vector<std::uint8_t> bytes = ScenarioLog(7, 8);
        SpoilRecordInChunk(bytes, 3);
        cases.push_back({"a damaged record", std::move(bytes)});
        bytes = ScenarioLog(8, 8);
        bytes.resize(4096 + 6 * 65536 + 30000);
        cases.push_back({"cut in the middle of a chunk", std::move(bytes)});
    }
    cases.push_back({"no events", EvtxWriter().Bytes()});
    {
        std::vector<std::uint8_t> bytes = ScenarioLog(9, 0);
        bytes.resize(4096);
        cases.push_back({"only the header block", std::move(bytes)});
    }

    return cases;
}

// The records a file holds as the one-thread reading counts them.
std::uint64_t OneThreadRecordCount(std::span<const std::uint8_t> bytes) {
    const auto source = evtx::OpenClassicView(evtx::EvtxFile::Borrow(bytes), 1);
    return source ? source->RecordCount() : 0;
}

TEST(ParallelEvtxReader, GivesTheOneThreadReadersEventsForEveryKindOfFile) {
    TempFolder folder;
    for (const FileCase& c : EveryKindOfFile()) {
        SCOPED_TRACE(c.What);
        const std::u16string path = folder.WriteFile(u"System.evtx", c.Bytes);
        const std::vector<std::string> expected = ReadOnOneThread(path);
        // Counted as it opens, for the progress, as one thread counts.
        ParallelEvtxFile file;
        ASSERT_TRUE(file.Open(path));
        EXPECT_EQ(file.RecordCount(), OneThreadRecordCount(c.Bytes));
        for (const std::size_t workers : kThreadCounts) {
            SCOPED_TRACE(workers);
            bool opened = false;
            EXPECT_EQ(ReadInParallel(path, workers, &opened), expected);
            EXPECT_TRUE(opened);
        }
    }

    // A file that is not an .evtx log is left to the one-thread reader.
    const std::u16string notALog = folder.WriteFile(u"empty.evtx", std::string_view());
    bool opened = true;
    EXPECT_TRUE(ReadInParallel(notALog, 2, &opened).empty());
    EXPECT_FALSE(opened);
}

// Every record the classic view gives, as its bytes.
std::vector<std::string> ClassicRecords(std::span<const std::uint8_t> bytes, std::size_t workers) {
    std::vector<std::string> records;
    const auto source = evtx::OpenClassicView(evtx::EvtxFile::Borrow(bytes), workers);
    if (!source) {
        return records;
    }
    for (auto record = source->NextRecord(); !record.empty(); record = source->NextRecord()) {
        records.emplace_back(reinterpret_cast<const char*>(record.data()), record.size());
    }
    return records;
}

TEST(ParallelClassicView, GivesTheOneThreadViewsRecordsForEveryKindOfFile) {
    for (const FileCase& c : EveryKindOfFile()) {
        SCOPED_TRACE(c.What);
        const std::vector<std::string> expected = ClassicRecords(c.Bytes, 1);
        for (const std::size_t workers : {2, 7}) {
            EXPECT_EQ(ClassicRecords(c.Bytes, workers), expected) << workers << " workers";
        }
        const auto parallel = evtx::OpenClassicView(evtx::EvtxFile::Borrow(c.Bytes), 2);
        ASSERT_TRUE(parallel);
        EXPECT_EQ(parallel->RecordCount(), OneThreadRecordCount(c.Bytes));
    }
    for (const std::u16string_view name : {u"system.evtx", u"CAPI2-wrapped.evtx"}) {
        const std::u16string path = testing::SharedTestDataPath(name);
        if (!path.empty()) {
            SCOPED_TRACE(ToUtf8(name));
            const std::string bytes = testing::ReadWholeFile(path);
            const std::span<const std::uint8_t> file(
                reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            const std::vector<std::string> expected = ClassicRecords(file, 1);
            EXPECT_FALSE(expected.empty());
            EXPECT_EQ(ClassicRecords(file, 3), expected);
        }
    }
}

TEST(ParallelEvtxReader, AChunkThatDoesNotDecodeLeavesTheOthersToTheirWorkers) {
    TempFolder folder;
    EvtxWriterOptions options;
    options.Damage.BadSignatureChunks = {1};
    // One path for both, as the events name the file they come from.
    const std::vector<std::string> all =
        ReadInParallel(folder.WriteFile(u"System.evtx", ScenarioLog(10, 4)), 7);
    const std::vector<std::string> read =
        ReadInParallel(folder.WriteFile(u"System.evtx", ScenarioLog(10, 4, options)), 7);
    // Exactly the four records of chunk 1 are missing; every later chunk is read.
    ASSERT_EQ(read.size() + 4, all.size());
    EXPECT_TRUE(std::equal(read.begin(), read.begin() + 4, all.begin()));
    EXPECT_TRUE(std::equal(read.begin() + 4, read.end(), all.begin() + 8));
}

TEST(ParallelEvtxReader, RealLogsGiveTheOneThreadReadersEvents) {
    bool any = false;
    for (const std::u16string_view name :
         {u"system.evtx", u"CAPI2-wrapped.evtx", u"Application_no_crc32.evtx",
          u"sample_with_a_bad_chunk_magic.evtx", u"sample-with-irregular-bool-values.evtx"}) {
        const std::u16string path = testing::SharedTestDataPath(name);
        if (path.empty()) {
            continue;
        }
        any = true;
        SCOPED_TRACE(ToUtf8(name));
        const std::vector<std::string> expected = ReadOnOneThread(path);
        EXPECT_FALSE(expected.empty());
        for (const std::size_t workers : kThreadCounts) {
            EXPECT_EQ(ReadInParallel(path, workers), expected) << workers << " workers";
        }
    }
    if (!any) {
        GTEST_SKIP() << "the real logs are not there";
    }
}

// ---------------------------------------------------------------------------
// Whole loads.

// The periods of a load, each as its bytes, the running period's duration
// (up to now) left out.
std::vector<std::string> PeriodBytes(std::span<const PowerPeriod> periods) {
    std::vector<std::string> all;
    for (PowerPeriod period : periods) {
        if (period.IsCurrent) {
            period.DurationSeconds = 0;
        }
        all.emplace_back(reinterpret_cast<const char*>(&period), sizeof period);
    }
    return all;
}

// A folder of many logs: archives of different histories, a wrapped and a
// damaged one, an empty file, one cut in the middle of a chunk, the log, and
// the classic log, which the classic interface reads in its place (an .evt
// file, read whole as it opens).
void WriteManyLogs(const TempFolder& folder) {
    EvtxWriterOptions wrapped;
    wrapped.WrapChunks = 3;
    EvtxWriterOptions damaged;
    damaged.Damage.BadSignatureChunks = {4};
    std::vector<std::uint8_t> cut = ScenarioLog(14, 6);
    cut.resize(4096 + 3 * 65536 + 12345);
    folder.WriteFile(u"Archive-System-2020-01-01.evtx", ScenarioLog(11, 5));
    folder.WriteFile(u"Archive-System-2020-01-02.evtx", ScenarioLog(12, 0, wrapped));
    folder.WriteFile(u"Archive-System-2020-01-03.evtx", ScenarioLog(13, 7, damaged));
    folder.WriteFile(u"Archive-System-2020-01-04.evtx", std::string_view());
    folder.WriteFile(u"Archive-System-2020-01-05.evtx", cut);
    folder.WriteFile(u"System.evtx", ScenarioLog(15, 3));
    folder.WriteFile(u"SysEvent.Evt", testing::MakeEvt(testing::SampleEvtRecords(300)).Bytes);
}

struct LoadResult {
    std::vector<std::string> Periods;
    std::uint64_t Events = 0;
    std::size_t LogsRead = 0;
};

LoadResult Load(const TempFolder& folder, bool newer, std::size_t threads) {
    SourceSettings settings;
    settings.Source = kSourceExternalDisk;
    settings.ReadArchiveFiles = 1;
    CopyBounded(settings.ExternalFolder, folder.Path());
    const DecodeThreadsScope decoding(threads);
    PeriodLoader loader(settings, newer);
    LoadResult result;
    loader.SetObserver([&](const LoadProgress& progress) {
        result.Events = progress.Events;
        result.LogsRead = progress.LogsRead;
    });
    loader.LoadAll();
    result.Periods = PeriodBytes(loader.Periods());
    return result;
}

TEST(ParallelLoad, ThePeriodsAreTheSameWhateverTheNumberOfThreads) {
    TempFolder folder;
    WriteManyLogs(folder);
    for (const bool newer : {true, false}) {
        SCOPED_TRACE(newer ? "newer interface" : "classic interface");
        const LoadResult one = Load(folder, newer, 1);
        ASSERT_GT(one.Periods.size(), 20u);
        for (const std::size_t threads : {2, 7}) {
            SCOPED_TRACE(threads);
            const LoadResult many = Load(folder, newer, threads);
            EXPECT_EQ(many.Periods, one.Periods);
            EXPECT_EQ(many.Events, one.Events);
            EXPECT_EQ(many.LogsRead, one.LogsRead);
        }
    }
}

TEST(ParallelLoad, ACancelledLoadStopsItsWorkers) {
    TempFolder folder;
    WriteManyLogs(folder);
    for (const bool newer : {true, false}) {
        SCOPED_TRACE(newer ? "newer interface" : "classic interface");
        SourceSettings settings;
        settings.Source = kSourceExternalDisk;
        settings.ReadArchiveFiles = 1;
        CopyBounded(settings.ExternalFolder, folder.Path());
        std::atomic<bool> cancel{false};
        const DecodeThreadsScope decoding(7);
        PeriodLoader loader(settings, newer);
        loader.SetCancelFlag(&cancel);
        // Cancelled from another thread, as the window's reload does, while
        // the first log is being read.
        std::thread canceller;
        bool started = false;
        loader.SetObserver([&](const LoadProgress& progress) {
            if (!started && progress.LogRecords > 0) {
                started = true;
                canceller = std::thread([&] { cancel = true; });
            }
        });
        loader.LoadAll();
        if (canceller.joinable()) {
            canceller.join();
        }
        EXPECT_TRUE(started);
        EXPECT_TRUE(loader.Cancelled());
        EXPECT_LT(loader.Periods().size(), Load(folder, newer, 1).Periods.size());
    }
}

}  // namespace
}  // namespace uledger
