// The two event paths as a load runs them, per record: the newer one (next,
// render as XML, read the XML, hand on) over a 20 MB System log, and the
// classic one (read in blocks, sort, hand on) over a classic log.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "eventlog/classic_reader.h"
#include "eventlog/modern_reader.h"
#include "evt_writer.h"
#include "evtx_writer.h"
#include "temp_folder.h"

namespace uledger {
namespace {

// Counts what arrives; reading the event's fields is the consumer's work.
class CountingReader : public ModernEventLogReader {
  public:
    int OnEvent(const RenderedEvent& event) override {
        ++Events;
        // The sum depends on fields of the event, and the benchmark loop passes it to
        // DoNotOptimize, so the compiler can't discard the work that produces them.
        Sum += static_cast<std::uint64_t>(event.EventId) + event.DataValues.Count;
        return 1;
    }
    std::size_t Events = 0;
    std::uint64_t Sum = 0;
};

class CountingSink : public ClassicRecordSink {
  public:
    int OnRecord(const ClassicRecordView& view) override {
        ++Records;
        Sum += view.Record->EventID + view.Record->NumStrings;
        return 1;
    }
    std::size_t Records = 0;
    std::uint64_t Sum = 0;
};

// Made on first use and kept until the process exits, so both log files stay readable for every
// run of either benchmark.
const testing::TempFolder& Folder() {
    static const testing::TempFolder folder;
    return folder;
}

// The lambda runs once, on the first call; later calls return the same path without writing the
// log again.
const std::u16string& SystemLog() {
    static const std::u16string path = [] {
        testing::EvtxWriter writer;
        testing::SystemLogScenario scenario;
        // 20 << 20 is 20,971,520 bytes.
        scenario.TargetBytes = 20u << 20;
        scenario.Computers = 2;
        testing::WriteSystemLogScenario(scenario, writer);
        const std::u16string file = Folder().PathOf(u"System.evtx");
        writer.WriteFile(file);
        return file;
    }();
    return path;
}

// Built once, like the System log: 100,000 sample records are laid out in memory, then written as
// one file.
const std::u16string& ClassicLog() {
    static const std::u16string path = [] {
        const std::vector<testing::EvtRecord> records = testing::SampleEvtRecords(100'000);
        const testing::EvtFile file = testing::MakeEvt(records);
        return Folder().WriteFile(u"SysEvent.Evt", file.Bytes);
    }();
    return path;
}

void BM_NewerPath(benchmark::State& state) {
    // Fetched before the timed loop, so generating the log isn't measured.
    const std::u16string& path = SystemLog();
    std::size_t events = 0;
    for (auto _ : state) {
        // A new reader each time starts the counts at zero; its construction and destruction are
        // part of the measured time.
        CountingReader reader;
        reader.ReadLog(nullptr, path, kEvtQueryFilePath | kEvtQueryForwardDirection);
        events += reader.Events;
        benchmark::DoNotOptimize(reader.Sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(events));
    // Averages over the iterations: 3 passes of 100,000 records give 300,000 items processed but a
    // counter of 100,000.
    state.counters["records"] =
        static_cast<double>(events) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_NewerPath)->Unit(benchmark::kMillisecond);

void BM_ClassicPath(benchmark::State& state) {
    const std::u16string& path = ClassicLog();
    std::size_t records = 0;
    for (auto _ : state) {
        ClassicEventLogReader reader;
        CountingSink sink;
        // Opening and closing are timed along with the reading, so each iteration covers a whole
        // load.
        const EventLogHandle log = reader.OpenLogFile(path);
        reader.ReadAll(log, sink);
        reader.CloseLog(log);
        records += sink.Records;
        benchmark::DoNotOptimize(sink.Sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(records));
    state.counters["records"] =
        static_cast<double>(records) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ClassicPath)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace uledger
