// A Linux computer's boot history (from its journal or its wtmp file) as
// marks in time, and their translation into the events the period builder
// knows, so that the same rules make the periods of both systems.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/period_builder.h"
#include "util/filetime.h"

namespace uledger {

enum class LinuxMarkKind : std::int32_t {
    Boot,             // the computer started: opens a period
    Entry,            // any other sign of life, for the last one before a silence
    Sleep,            // entering a sleep state
    Resume,           // back from a sleep state
    ShutdownRequest,  // someone asked for a restart, a power-off or a halt
    Shutdown,         // the clean end of a boot
};

struct LinuxMark {
    LinuxMarkKind Kind = LinuxMarkKind::Entry;
    FileTime Time = 0;
    // ShutdownRequest only: the type as the builder words it ("restart",
    // "power off", "shutdown"), who asked, and the wall message.
    std::u16string Type;
    std::u16string Process;
    std::u16string Reason;
};

// One computer's marks, oldest first.
struct LinuxHostHistory {
    std::u16string Host;
    std::vector<LinuxMark> Marks;
};

// The builder's words for a Linux computer's marks: a boot is the event log
// service's start (6005), preceded by the unexpected-restart event (41) when
// the boot before it did not end cleanly; a clean end is its stop (6006); a
// request is the shutdown-request event (1074, as the newer interface
// delivers it); sleep and resume are 42 and 1; every other mark is an event
// that only counts for the silences.
void FeedLinuxHistory(const LinuxHostHistory& history, PeriodBuilder& builder);

// What a shutdown verb ("reboot", "poweroff", "halt", "kexec") is called in
// the builder's type texts; empty for anything else.
std::u16string_view ShutdownTypeOfVerb(std::string_view verb);

// Microseconds since 1970 (the journal's and wtmp's clocks) as a FILETIME;
// 0 (absent) for a time before 1970 or past what a FILETIME holds.
FileTime UnixMicrosecondsToFileTime(std::uint64_t microseconds);

}  // namespace uledger
