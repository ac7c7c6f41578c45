/*
 * Builds periods from events that must arrive oldest first, one computer at a time. BeginComputer
 * sets where the computer's periods start, ProcessEvent opens and closes them, and FinishComputer
 * marks the newest as current. Two things are carried from event to event: the last event before a
 * silence, which dates the end of a run that was not closed, and the first shutdown request, which
 * explains a clean stop soon after it. Both are used up or dropped when the next system start
 * arrives.
 */
#include "analysis/period_builder.h"

#include <algorithm>
#include <type_traits>

#include "util/text.h"

namespace uledger {
namespace {

using namespace builder_events;

constexpr std::int32_t kLevelInformation = 4;
// A silence at least this long marks the event before it as the last one of a run.
constexpr std::int64_t kSilenceSeconds = 30;
// A shutdown request counts only for a shutdown less than this many seconds later.
constexpr std::int64_t kRequestWindowSeconds = 600;

// Entries of the USER32 1074 parameters.
constexpr std::size_t kParamProcess = 0;
constexpr std::size_t kParamReasonTitle = 2;
constexpr std::size_t kParamReasonCode = 3;
constexpr std::size_t kParamTypeText = 4;
constexpr std::size_t kParamComment = 5;
constexpr std::size_t kMinRequestParams = 5;

// The request texts keep at most 254 characters and the computer name 126,
// one less than their fields could hold.
constexpr std::size_t kRequestTextCapacity = 255;
constexpr std::size_t kComputerNameCapacity = 127;
static_assert(kRequestTextCapacity <= std::extent_v<decltype(PowerPeriod::ReasonText)>);
static_assert(kComputerNameCapacity <= std::extent_v<decltype(PowerPeriod::ComputerName)>);

// The number of the "0x" text of a reason code; 0 when the text is too short
// to hold the prefix.
std::uint32_t ParseReasonCode(std::u16string_view text) {
    if (text.size() < 2) {
        return 0;
    }
    return ParseHex(text.substr(2));
}

}  // namespace

// A shutdown time wins over the last system event time. Call this again after changing any of the
// three times, as the stored duration does not follow by itself.
void ComputeDuration(PowerPeriod& period) {
    period.DurationSeconds = -1;
    if (!IsTimePresent(period.StartupTime)) {
        return;
    }
    FileTime end = 0;
    if (IsTimePresent(period.ShutdownTime)) {
        end = period.ShutdownTime;
    } else if (IsTimePresent(period.LastSystemEventTime)) {
        end = period.LastSystemEventTime;
    } else {
        return;
    }
    // Signed, so that an end before the start comes out negative and is stored as -1 below. A
    // difference of 15,000,000 ticks is 1.5 seconds and is stored as 1.
    const auto ticks = static_cast<std::int64_t>(end - period.StartupTime);
    const double seconds = static_cast<double>(ticks) / static_cast<double>(kTicksPerSecond);
    const std::int64_t whole = TruncateToInt(seconds);
    period.DurationSeconds = whole < 0 ? -1 : whole;
}

void PeriodBuilder::Clear() {
    periods_.Clear();
    firstPeriodOfComputer_ = 0;
}

TakenPeriods PeriodBuilder::TakePeriods() {
    TakenPeriods taken;
    // Read before the block is taken, while the array still holds the records.
    taken.Count = periods_.Count();
    taken.Block = periods_.TakeBlock();
    Clear();
    return taken;
}

void PeriodBuilder::BeginComputer() {
    // Without this reset, the time between two computers' logs could pass for a silence of the new
    // one.
    previousEventTime_ = 0;
    lastEventBeforeGap_ = 0;
    firstPeriodOfComputer_ = periods_.Count();
}

std::span<PowerPeriod> PeriodBuilder::PeriodsOfComputer() {
    return periods_.Items().subspan(firstPeriodOfComputer_);
}

// Gives nullptr until the computer being read has a period, so an event can't change the period of
// the computer before it. The pointer leads into periods_ and must be used before anything is
// appended.
PowerPeriod* PeriodBuilder::LastPeriod() {
    const std::size_t count = periods_.Count();
    if (count == 0 || count <= firstPeriodOfComputer_) {
        return nullptr;
    }
    return &periods_[count - 1];
}

void PeriodBuilder::OpenPeriod(const LogEvent& event) {
    PowerPeriod period;
    period.StartupTime = event.TimeCreated;
    CopyBounded(kComputerNameCapacity, period.ComputerName, event.Computer);
    periods_.Append(period);
}

void PeriodBuilder::ProcessEvent(const LogEvent& event) {
    // Runs for events of every provider. With events at 10:00:00 and 10:00:45, the first is
    // remembered as the last before a silence; a gap of 29 seconds is not noted. A later silence
    // replaces an earlier one.
    if (IsTimePresent(previousEventTime_) &&
        SecondsBetween(event.TimeCreated, previousEventTime_) >= kSilenceSeconds) {
        lastEventBeforeGap_ = previousEventTime_;
    }
    previousEventTime_ = event.TimeCreated;

    const bool isKernelPower = EqualsNoCase(event.ProviderName, kKernelPower);
    if (isKernelPower && event.EventId == kIdUnexpectedShutdown) {
        PowerPeriod* last = LastPeriod();
        // A type that is already set, such as sleep, is kept.
        if (last != nullptr && last->ShutdownType == kShutdownNone) {
            last->ShutdownType = kShutdownUnexpected;
        }
    }

    if (sleepEvents_) {
        if (event.EventId == kIdResume && EqualsNoCase(event.ProviderName, kPowerTroubleshooter)) {
            // A resume opens a new period even when no sleep event was seen before it.
            OpenPeriod(event);
            shutdownParams_.Clear();
        }
        if (isKernelPower && event.EventId == kIdEnterSleep) {
            PowerPeriod* last = LastPeriod();
            if (last != nullptr && !IsTimePresent(last->ShutdownTime)) {
                last->ShutdownType = kShutdownSleep;
                last->ShutdownTime = event.TimeCreated;
                ComputeDuration(*last);
            }
        }
    }

    // The first request wins: later ones are ignored until a new period clears the list.
    if (event.EventId == kIdShutdownRequest && event.Level == kLevelInformation &&
        shutdownParams_.Count == 0 && EqualsNoCase(event.ProviderName, kUser32)) {
        shutdownRequestTime_ = event.TimeCreated;
        for (std::u16string_view param : event.StringParams) {
            shutdownParams_.Add(param);
        }
    }

    if (!EqualsNoCase(event.ProviderName, kEventLog)) {
        return;
    }
    if (event.EventId == kIdServiceStarted) {
        OnSystemStart(event);
    } else if (event.EventId == kIdServiceStopped) {
        OnCleanShutdown(event);
    }
}

void PeriodBuilder::OnSystemStart(const LogEvent& event) {
    if (event.Level != kLevelInformation) {
        return;
    }
    if (IsTimePresent(lastEventBeforeGap_)) {
        PowerPeriod* last = LastPeriod();
        // The silence counts only if its last event came after the period's start and after any
        // shutdown time. A period started at 08:00 with its last event at 17:00 and no shutdown
        // gets 32,400 seconds.
        if (last != nullptr && CompareFileTime(last->StartupTime, lastEventBeforeGap_) < 0 &&
            (!IsTimePresent(last->ShutdownTime) ||
             CompareFileTime(last->ShutdownTime, lastEventBeforeGap_) < 0)) {
            last->LastSystemEventTime = lastEventBeforeGap_;
            ComputeDuration(*last);
        }
    }
    // Cleared so that the next start can't use the same silence for a different period.
    lastEventBeforeGap_ = 0;
    OpenPeriod(event);
    shutdownParams_.Clear();
}

void PeriodBuilder::OnCleanShutdown(const LogEvent& event) {
    if (event.Level != kLevelInformation) {
        return;
    }
    PowerPeriod* last = LastPeriod();
    // A period already closed, by sleep or by an earlier stop, keeps its first end.
    if (last == nullptr || IsTimePresent(last->ShutdownTime)) {
        return;
    }
    last->ShutdownTime = event.TimeCreated;
    ComputeDuration(*last);
    // Comes after ShutdownTime is set, since the request's age is measured from it.
    ApplyShutdownRequest(*last, event.Interface);
}

void PeriodBuilder::ApplyShutdownRequest(PowerPeriod& period, EventInterface from) {
    if (shutdownParams_.Count < kMinRequestParams) {
        return;
    }
    const std::int64_t delay = SecondsBetween(period.ShutdownTime, shutdownRequestTime_);
    // Accepts 0 to 599 seconds. A request at 12:00:00 explains a stop at 12:00:20, but not one at
    // 12:10:00 or one before the request.
    if (delay < 0 || delay >= kRequestWindowSeconds) {
        return;
    }
    CopyBounded(kRequestTextCapacity, period.ShutdownTypeText,
                shutdownParams_.View(kParamTypeText));
    // The newer interface gives the reason title at index 2. The classic one uses the comment at
    // index 5, a sixth parameter that may be absent; ReasonText is then left as it was.
    if (from == EventInterface::Newer) {
        CopyBounded(kRequestTextCapacity, period.ReasonText,
                    shutdownParams_.View(kParamReasonTitle));
    } else if (shutdownParams_.Count > kParamComment) {
        CopyBounded(kRequestTextCapacity, period.ReasonText, shutdownParams_.View(kParamComment));
    }
    CopyBounded(kRequestTextCapacity, period.ProcessText, shutdownParams_.View(kParamProcess));
    period.ReasonCode = ParseReasonCode(shutdownParams_.View(kParamReasonCode));

    // Any other wording leaves ShutdownType unchanged, and the copied text remains in
    // ShutdownTypeText.
    const std::u16string_view typeText = FieldText(period.ShutdownTypeText);
    if (EqualsNoCase(typeText, u"restart")) {
        period.ShutdownType = kShutdownRestart;
    } else if (EqualsNoCase(typeText, u"power off")) {
        period.ShutdownType = kShutdownPowerOff;
    } else if (EqualsNoCase(typeText, u"shutdown")) {
        period.ShutdownType = kShutdownShutdown;
    }
}

void PeriodBuilder::FinishComputer(FileTime now) {
    PowerPeriod* last = LastPeriod();
    if (last == nullptr) {
        return;
    }
    // Set only for the calculation, so that the duration runs up to now; the zero afterwards
    // leaves the period without an end.
    last->ShutdownTime = now;
    ComputeDuration(*last);
    last->ShutdownTime = 0;
    last->IsCurrent = 1;
}

bool PeriodBuilder::AppendComputer(std::span<const PowerPeriod> periods) {
    // Moves the computer boundary first, so that PeriodsOfComputer covers just the periods added
    // here.
    BeginComputer();
    return periods_.Append(periods);
}

}  // namespace uledger
