// Turns the events of one or more computers into the periods during which
// each computer was on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

#include "util/containers.h"
#include "util/filetime.h"

namespace uledger {

// The providers and event ids the builder acts on.
namespace builder_events {
inline constexpr std::u16string_view kKernelPower = u"Microsoft-Windows-Kernel-Power";
inline constexpr std::u16string_view kPowerTroubleshooter =
    u"Microsoft-Windows-Power-Troubleshooter";
inline constexpr std::u16string_view kUser32 = u"USER32";
inline constexpr std::u16string_view kEventLog = u"EventLog";

inline constexpr std::uint32_t kIdUnexpectedShutdown = 41;  // Kernel-Power
inline constexpr std::uint32_t kIdEnterSleep = 42;          // Kernel-Power
inline constexpr std::uint32_t kIdResume = 1;               // Power-Troubleshooter
inline constexpr std::uint32_t kIdShutdownRequest = 1074;   // USER32
inline constexpr std::uint32_t kIdServiceStarted = 6005;    // EventLog
inline constexpr std::uint32_t kIdServiceStopped = 6006;    // EventLog

// Whether the builder reads the string parameters of an event with this id:
// only a shutdown request's, so a reader may leave the others' unsplit.
constexpr bool ReadsStringParams(std::uint32_t eventId) {
    return eventId == kIdShutdownRequest;
}
}  // namespace builder_events

// Which event-log interface delivered an event; the shutdown-request rule
// reads a different parameter for each.
enum class EventInterface : std::int32_t { Newer, Classic };

// One event as the builder sees it. The texts belong to the reader and need
// to live only for the call to ProcessEvent.
struct LogEvent {
    std::u16string_view ProviderName;
    std::uint32_t EventId = 0;
    std::int32_t Level = 0;
    FileTime TimeCreated = 0;
    std::u16string_view Computer;
    std::span<const std::u16string_view> StringParams;
    EventInterface Interface = EventInterface::Newer;
};

enum ShutdownType : std::int32_t {
    kShutdownNone = 0,  // the logged type text is shown instead
    kShutdownRestart = 1,
    kShutdownPowerOff = 2,
    kShutdownShutdown = 3,
    kShutdownSleep = 4,
    kShutdownUnexpected = 5,
};

// One period during which a computer was on. Copied byte for byte.
struct PowerPeriod {
    FileTime StartupTime = 0;
    FileTime ShutdownTime = 0;
    FileTime LastSystemEventTime = 0;
    std::int64_t DurationSeconds = -1;
    std::int32_t IsCurrent = 0;
    std::int32_t IsCrash = 0;
    char16_t ReasonText[256] = {};
    char16_t ProcessText[256] = {};
    char16_t ShutdownTypeText[256] = {};
    std::uint32_t ReasonCode = 0;
    std::int32_t ShutdownType = kShutdownNone;
    char16_t ComputerName[128] = {};
};
static_assert(std::is_trivially_copyable_v<PowerPeriod>);

// Recomputes DurationSeconds from the start to the shutdown time, or else to
// the last system event time; -1 when unknown or negative.
void ComputeDuration(PowerPeriod& period);

// Periods handed over whole: Count records of PowerPeriod at the start of
// Block.
struct TakenPeriods {
    RecordBlock Block;
    std::size_t Count = 0;
};

class PeriodBuilder {
  public:
    static constexpr std::size_t kPeriodStep = 32;

    explicit PeriodBuilder(bool sleepEvents) : sleepEvents_(sleepEvents) {}
    // With room for periods added periodStep at a time (many small builders).
    PeriodBuilder(bool sleepEvents, std::size_t periodStep)
        : sleepEvents_(sleepEvents), periods_(periodStep) {}

    // Empties the periods of the whole load.
    void Clear();
    // Resets the per-computer state before the first log of a computer.
    void BeginComputer();
    void ProcessEvent(const LogEvent& event);
    // Marks the newest period of the computer as the current one, with its
    // duration up to now (UTC).
    void FinishComputer(FileTime now);
    // Adds the finished periods of a computer read by another builder, as a
    // computer of its own; false when there is no room for them.
    bool AppendComputer(std::span<const PowerPeriod> periods);

    // Every period of the load, in the order opened.
    std::span<const PowerPeriod> Periods() const { return periods_.Items(); }
    // The periods of the whole load, handed over with the memory they lie
    // in, so that they need not be copied; then the builder holds none.
    TakenPeriods TakePeriods();
    // The periods of the computer being read.
    std::span<PowerPeriod> PeriodsOfComputer();

  private:
    PowerPeriod* LastPeriod();
    void OpenPeriod(const LogEvent& event);
    void OnSystemStart(const LogEvent& event);
    void OnCleanShutdown(const LogEvent& event);
    void ApplyShutdownRequest(PowerPeriod& period, EventInterface from);

    bool sleepEvents_;
    GrowableArray<PowerPeriod> periods_{kPeriodStep};
    std::size_t firstPeriodOfComputer_ = 0;
    FileTime previousEventTime_ = 0;
    FileTime lastEventBeforeGap_ = 0;
    StringList shutdownParams_;
    FileTime shutdownRequestTime_ = 0;
};

}  // namespace uledger
