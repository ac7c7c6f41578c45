// Cost of a command-line export of a long list, per row: the last step of a
// load, on one thread whatever the number of decoding threads. The list is
// as large as a load of the 200 MB folder makes (22,000 periods of about
// 1.9 KB each, more than the processor's caches hold), so the rows are read
// from memory as they are after a load.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/period_report_list.h"
#include "app/settings.h"
#include "export/report_export.h"
#include "lang/language.h"
#include "util/text.h"

namespace uledger {
namespace {

constexpr FileTime kStart = (1'600'000'000 + kUnixEpochSeconds) * kTicksPerSecond;
constexpr std::size_t kPeriods = 22'000;

// Mostly sleep periods, every tenth ended by a shutdown a process asked for.
std::vector<PowerPeriod> MakePeriods() {
    std::vector<PowerPeriod> periods(kPeriods);
    FileTime time = kStart;
    for (std::size_t i = 0; i < periods.size(); ++i) {
        PowerPeriod& period = periods[i];
        period.StartupTime = time;
        period.DurationSeconds = static_cast<std::int64_t>(600 + i % 7000);
        period.ShutdownTime =
            time + static_cast<FileTime>(period.DurationSeconds) * kTicksPerSecond;
        period.LastSystemEventTime = i % 3 == 0 ? period.ShutdownTime : 0;
        CopyBounded(period.ComputerName, u"DESKTOP-BH8M3AF");
        if (i % 10 == 0) {
            period.ShutdownType = kShutdownPowerOff;
            CopyBounded(period.ProcessText,
                        u"C:\\Windows\\System32\\RuntimeBroker.exe (DESKTOP-BH8M3AF)");
            period.ReasonCode = 0x80020003;
        } else {
            period.ShutdownType = kShutdownSleep;
        }
        time = period.ShutdownTime + 3600 * kTicksPerSecond;
    }
    return periods;
}

void BM_ExportTabDelimited(benchmark::State& state) {
    AppSettings settings;
    PeriodReportList list(settings);
    list.AttachList(nullptr, 0);
    const std::vector<PowerPeriod> periods = MakePeriods();
    if (!list.AddPeriods(periods)) {
        state.SkipWithError("the list does not hold the periods");
        return;
    }
    const std::u16string path = u"/tmp/uledger-export-bench.txt";
    ReportExporter exporter(list, ProgramTexts().State(), [](std::uint32_t) {});
    for (auto _ : state) {
        if (!exporter.ExportStoredItems(path, ExportFormat::TabDelimited)) {
            state.SkipWithError("the export failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kPeriods));
}
BENCHMARK(BM_ExportTabDelimited)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace uledger
