/*
 * Replays a Linux computer's marks as the Windows events that PeriodBuilder acts on.
 * FeedLinuxHistory walks the marks once, oldest first, and sends each through Feed; the one thing
 * it remembers is whether a boot is still open. It calls neither BeginComputer nor FinishComputer,
 * which are left to its caller. The two conversions at the end give type texts and times in the
 * form the builder expects.
 */
#include "analysis/linux_history.h"

#include <array>
#include <limits>

namespace uledger {
namespace {

using namespace builder_events;

// Any provider the builder does not know: the event counts for silences only.
constexpr std::u16string_view kJournal = u"Linux";
// The builder ignores starts, stops and shutdown requests of any other level.
constexpr std::int32_t kInformation = 4;
constexpr std::u16string_view kNoReasonCode = u"0x00000000";

void Feed(PeriodBuilder& builder, std::u16string_view provider, std::uint32_t id, FileTime time,
          std::u16string_view host, std::span<const std::u16string_view> params = {}) {
    LogEvent event;
    event.ProviderName = provider;
    event.EventId = id;
    event.Level = kInformation;
    event.TimeCreated = time;
    event.Computer = host;
    event.StringParams = params;
    event.Interface = EventInterface::Newer;
    builder.ProcessEvent(event);
}

}  // namespace

void FeedLinuxHistory(const LinuxHostHistory& history, PeriodBuilder& builder) {
    const std::u16string_view host = history.Host;
    // Whether a boot is running that has not ended cleanly.
    bool bootOpen = false;
    for (const LinuxMark& mark : history.Marks) {
        switch (mark.Kind) {
            case LinuxMarkKind::Boot:
                if (bootOpen) {
                    // Sent before the start event, because the builder marks its newest period:
                    // after the start, that would be the new boot and not the one that was cut
                    // off. Two Boot marks in a row therefore leave the first period unexpected.
                    Feed(builder, kKernelPower, kIdUnexpectedShutdown, mark.Time, host);
                }
                Feed(builder, kEventLog, kIdServiceStarted, mark.Time, host);
                bootOpen = true;
                break;
            case LinuxMarkKind::Entry:
                Feed(builder, kJournal, 0, mark.Time, host);
                break;
            case LinuxMarkKind::Sleep:
                Feed(builder, kKernelPower, kIdEnterSleep, mark.Time, host);
                break;
            case LinuxMarkKind::Resume:
                Feed(builder, kPowerTroubleshooter, kIdResume, mark.Time, host);
                break;
            case LinuxMarkKind::ShutdownRequest: {
                // The request's parameters as USER32 1074 has them: process,
                // computer, reason, code, type.
                const std::array<std::u16string_view, 5> params = {mark.Process, host, mark.Reason,
                                                                   kNoReasonCode, mark.Type};
                Feed(builder, kUser32, kIdShutdownRequest, mark.Time, host, params);
                break;
            }
            case LinuxMarkKind::Shutdown:
                Feed(builder, kEventLog, kIdServiceStopped, mark.Time, host);
                bootOpen = false;
                break;
        }
    }
}

// The texts must match those ApplyShutdownRequest compares with, or the period gets no shutdown
// type from the request.
std::u16string_view ShutdownTypeOfVerb(std::string_view verb) {
    if (verb == "reboot" || verb == "kexec" || verb == "soft-reboot") {
        return u"restart";
    }
    if (verb == "poweroff") {
        return u"power off";
    }
    if (verb == "halt") {
        return u"shutdown";
    }
    return {};
}

FileTime UnixMicrosecondsToFileTime(std::uint64_t microseconds) {
    constexpr std::uint64_t kEpochTicks =
        static_cast<std::uint64_t>(kUnixEpochSeconds) * kTicksPerSecond;
    // The largest input for which the result below still fits in 64 bits. One microsecond is ten
    // FILETIME ticks, so one second adds 10,000,000 to the epoch.
    constexpr std::uint64_t kMostMicroseconds =
        (std::numeric_limits<std::uint64_t>::max() - kEpochTicks) / 10;
    if (microseconds > kMostMicroseconds) {
        return 0;
    }
    return microseconds * 10 + kEpochTicks;
}

}  // namespace uledger
