// Cost of the period builder per event: most events of a System log belong to
// providers the builder does not act on, so that path dominates a load.
#include <benchmark/benchmark.h>

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "analysis/period_builder.h"

namespace uledger {
namespace {

constexpr FileTime kStart = (1'700'000'000 + kUnixEpochSeconds) * kTicksPerSecond;

// A day of a computer's log: a start, many service events a few seconds apart
// with silences between runs, a shutdown request and a clean shutdown.
std::vector<LogEvent> MakeDay(FileTime day, std::span<const std::u16string_view> requestParams) {
    std::vector<LogEvent> events;
    FileTime time = day;
    auto add = [&](std::u16string_view provider, std::uint32_t id, std::int32_t seconds) {
        time += static_cast<FileTime>(seconds) * kTicksPerSecond;
        LogEvent event;
        event.ProviderName = provider;
        event.EventId = id;
        event.Level = 4;
        event.TimeCreated = time;
        event.Computer = u"WORKSTATION-01";
        if (id == 1074) {
            event.StringParams = requestParams;
        }
        events.push_back(event);
    };
    add(u"EventLog", 6005, 0);
    for (int i = 0; i < 2000; ++i) {
        add(u"Service Control Manager", 7036, i % 50 == 0 ? 120 : 3);
    }
    add(u"USER32", 1074, 5);
    add(u"EventLog", 6006, 20);
    return events;
}

void BM_ProcessEvent(benchmark::State& state) {
    static constexpr std::array<std::u16string_view, 7> kParams = {
        u"C:\\Windows\\system32\\winlogon.exe (WORKSTATION-01)",
        u"WORKSTATION-01",
        u"Operating System: Upgrade (Planned)",
        u"0x80020003",
        u"restart",
        u"",
        u"USER"};
    std::vector<LogEvent> days;
    for (int day = 0; day < 30; ++day) {
        const std::vector<LogEvent> one =
            MakeDay(kStart + static_cast<FileTime>(day) * 86'400 * kTicksPerSecond, kParams);
        days.insert(days.end(), one.begin(), one.end());
    }
    for (auto _ : state) {
        PeriodBuilder builder(false);
        builder.BeginComputer();
        for (const LogEvent& event : days) {
            builder.ProcessEvent(event);
        }
        builder.FinishComputer(kStart + 40ULL * 86'400 * kTicksPerSecond);
        benchmark::DoNotOptimize(builder.Periods().data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * days.size()));
}
BENCHMARK(BM_ProcessEvent);

}  // namespace
}  // namespace uledger
