// The systemd journal's boot history, read through libsystemd. Only the
// entries that matter are visited: each boot's first and last entry (found
// by its boot id), and the entries whose catalogue message ids mark a
// shutdown, a sleep, a clock step or a login session, with logind's own
// lines for who asked for a shutdown. Every field is bounded before use.
#include <systemd/sd-journal.h>
#include <systemd/sd-messages.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/linux_logs.h"
#include "platform/library.h"
#include "util/utf.h"

namespace uledger {
namespace {

// libsystemd, bound when a journal is first read: the library and the
// compression and cryptography libraries it brings would otherwise be
// mapped and relocated by every run of the program.
struct JournalFunctions {
    decltype(&::sd_id128_from_string) Id128FromString = nullptr;
    decltype(&::sd_id128_to_string) Id128ToString = nullptr;
    decltype(&::sd_journal_add_disjunction) JournalAddDisjunction = nullptr;
    decltype(&::sd_journal_add_match) JournalAddMatch = nullptr;
    decltype(&::sd_journal_close) JournalClose = nullptr;
    decltype(&::sd_journal_enumerate_unique) JournalEnumerateUnique = nullptr;
    decltype(&::sd_journal_flush_matches) JournalFlushMatches = nullptr;
    decltype(&::sd_journal_get_data) JournalGetData = nullptr;
    decltype(&::sd_journal_get_monotonic_usec) JournalGetMonotonicUsec = nullptr;
    decltype(&::sd_journal_get_realtime_usec) JournalGetRealtimeUsec = nullptr;
    decltype(&::sd_journal_next) JournalNext = nullptr;
    decltype(&::sd_journal_open) JournalOpen = nullptr;
    decltype(&::sd_journal_open_files) JournalOpenFiles = nullptr;
    decltype(&::sd_journal_previous) JournalPrevious = nullptr;
    decltype(&::sd_journal_query_unique) JournalQueryUnique = nullptr;
    decltype(&::sd_journal_seek_head) JournalSeekHead = nullptr;
    decltype(&::sd_journal_seek_tail) JournalSeekTail = nullptr;
    decltype(&::sd_journal_set_data_threshold) JournalSetDataThreshold = nullptr;
};

bool BindJournalFunctions(const SystemLibrary& library, JournalFunctions& functions) {
    return library.Bind("sd_id128_from_string", functions.Id128FromString) &&
           library.Bind("sd_id128_to_string", functions.Id128ToString) &&
           library.Bind("sd_journal_add_disjunction", functions.JournalAddDisjunction) &&
           library.Bind("sd_journal_add_match", functions.JournalAddMatch) &&
           library.Bind("sd_journal_close", functions.JournalClose) &&
           library.Bind("sd_journal_enumerate_unique", functions.JournalEnumerateUnique) &&
           library.Bind("sd_journal_flush_matches", functions.JournalFlushMatches) &&
           library.Bind("sd_journal_get_data", functions.JournalGetData) &&
           library.Bind("sd_journal_get_monotonic_usec", functions.JournalGetMonotonicUsec) &&
           library.Bind("sd_journal_get_realtime_usec", functions.JournalGetRealtimeUsec) &&
           library.Bind("sd_journal_next", functions.JournalNext) &&
           library.Bind("sd_journal_open", functions.JournalOpen) &&
           library.Bind("sd_journal_open_files", functions.JournalOpenFiles) &&
           library.Bind("sd_journal_previous", functions.JournalPrevious) &&
           library.Bind("sd_journal_query_unique", functions.JournalQueryUnique) &&
           library.Bind("sd_journal_seek_head", functions.JournalSeekHead) &&
           library.Bind("sd_journal_seek_tail", functions.JournalSeekTail) &&
           library.Bind("sd_journal_set_data_threshold", functions.JournalSetDataThreshold);
}

// The library's functions; null when it is not installed.
const JournalFunctions* LoadJournalLibrary() {
    return BindLibraryOnce<JournalFunctions>(u"libsystemd.so.0", BindJournalFunctions);
}

// Only called once LoadJournalLibrary has given the functions.
const JournalFunctions& Journal() {
    return *LoadJournalLibrary();
}

// Bounds on what a journal may make us hold: a field's text, the boots of
// one load, the login sessions and the marks of all boots, the length of a
// session's number and of a user's name.
constexpr std::size_t kFieldLimit = 4096;
constexpr std::size_t kBootLimit = 100'000;
constexpr std::size_t kSessionLimit = 100'000;
constexpr std::size_t kMarkLimit = 1'000'000;
constexpr std::size_t kSessionIdLimit = 32;
constexpr std::size_t kUserNameLimit = 64;
// A caller line counts for a shutdown message this close after it.
constexpr std::uint64_t kCallerWindowMicroseconds = 600ULL * 1'000'000;

struct JournalCloser {
    void operator()(sd_journal* journal) const { Journal().JournalClose(journal); }
};
using JournalPointer = std::unique_ptr<sd_journal, JournalCloser>;

// The value of a field of the current entry, cut to kFieldLimit bytes;
// empty when the entry has none.
std::string_view FieldValue(sd_journal* journal, std::string_view field) {
    const void* data = nullptr;
    std::size_t length = 0;
    const std::string name(field);
    if (Journal().JournalGetData(journal, name.c_str(), &data, &length) < 0 || data == nullptr) {
        return {};
    }
    const std::string_view whole(static_cast<const char*>(data), std::min(length, kFieldLimit));
    // The data is "FIELD=value".
    if (whole.size() <= field.size() || whole.substr(0, field.size()) != field ||
        whole[field.size()] != '=') {
        return {};
    }
    return whole.substr(field.size() + 1);
}

std::u16string FieldText(sd_journal* journal, std::string_view field) {
    return FromUtf8(FieldValue(journal, field));
}

struct Caller {
    std::uint64_t Time = 0;  // microseconds since 1970
    std::u16string Process;
    std::string Session;
};

struct Boot {
    sd_id128_t Id{};
    std::u16string Host;
    // The boot instant: realtime less monotonic of the first entry, or of the
    // first clock step when the clock was set after the boot began.
    std::uint64_t Instant = 0;
    bool InstantFromClockStep = false;
    std::uint64_t LastEntry = 0;
    bool EndsWithJournalStop = false;
    bool ShutdownLogged = false;
    std::vector<LinuxMark> Marks;
    std::map<std::string, std::u16string> SessionUsers;
    Caller LastCaller;
};

bool ReadTimes(sd_journal* journal, std::uint64_t& realtime, std::uint64_t& monotonic,
               sd_id128_t& bootId) {
    return Journal().JournalGetRealtimeUsec(journal, &realtime) >= 0 &&
           Journal().JournalGetMonotonicUsec(journal, &monotonic, &bootId) >= 0;
}

std::string_view EntryMessageId(sd_journal* journal) {
    return FieldValue(journal, "MESSAGE_ID");
}

// Each boot's first and last entry.
std::vector<Boot> ReadBootBoundaries(sd_journal* journal) {
    std::vector<sd_id128_t> ids;
    if (Journal().JournalQueryUnique(journal, "_BOOT_ID") >= 0) {
        const void* data = nullptr;
        std::size_t length = 0;
        constexpr std::string_view kPrefix = "_BOOT_ID=";
        while (ids.size() < kBootLimit &&
               Journal().JournalEnumerateUnique(journal, &data, &length) > 0) {
            const std::string_view field(static_cast<const char*>(data), length);
            sd_id128_t id{};
            if (field.size() == kPrefix.size() + 32 && field.starts_with(kPrefix) &&
                Journal().Id128FromString(std::string(field.substr(kPrefix.size())).c_str(), &id) >=
                    0) {
                ids.push_back(id);
            }
        }
    }
    std::vector<Boot> boots;
    for (const sd_id128_t& id : ids) {
        char text[SD_ID128_STRING_MAX] = {};
        Journal().Id128ToString(id, text);
        const std::string match = std::string("_BOOT_ID=") + text;
        Journal().JournalFlushMatches(journal);
        if (Journal().JournalAddMatch(journal, match.c_str(), match.size()) < 0) {
            continue;
        }
        Boot boot;
        boot.Id = id;
        std::uint64_t realtime = 0;
        std::uint64_t monotonic = 0;
        sd_id128_t entryBoot{};
        if (Journal().JournalSeekHead(journal) < 0 || Journal().JournalNext(journal) <= 0 ||
            !ReadTimes(journal, realtime, monotonic, entryBoot) || monotonic > realtime) {
            continue;
        }
        boot.Instant = realtime - monotonic;
        boot.Host = FieldText(journal, "_HOSTNAME");
        if (boot.Host.empty()) {
            boot.Host = FromUtf8(text);
        }
        if (Journal().JournalSeekTail(journal) < 0 || Journal().JournalPrevious(journal) <= 0 ||
            Journal().JournalGetRealtimeUsec(journal, &boot.LastEntry) < 0) {
            continue;
        }
        boot.EndsWithJournalStop = EntryMessageId(journal) == SD_MESSAGE_JOURNAL_STOP_STR;
        boots.push_back(std::move(boot));
    }
    Journal().JournalFlushMatches(journal);
    return boots;
}

// "System is rebooting (wall message)." as logind words it: the verb and the
// wall message.
void ReadShutdownMessage(std::string_view message, std::string_view& verb, std::string_view& wall) {
    struct Wording {
        std::string_view Start;
        std::string_view Verb;
    };
    // Longest first, so that "rebooting with kexec" is not taken for "rebooting".
    constexpr std::array<Wording, 5> kWordings = {{{"System is rebooting with kexec", "kexec"},
                                                   {"System is rebooting", "reboot"},
                                                   {"System is powering down", "poweroff"},
                                                   {"System is halting", "halt"},
                                                   {"System is soft-rebooting", "soft-reboot"}}};
    for (const Wording& wording : kWordings) {
        if (message.starts_with(wording.Start)) {
            if (verb.empty()) {
                verb = wording.Verb;
            }
            std::string_view rest = message.substr(wording.Start.size());
            if (rest.starts_with(" (") && rest.ends_with(").")) {
                wall = rest.substr(2, rest.size() - 4);
            }
            return;
        }
    }
}

// "reboot requested from client PID 1234 ('systemctl') (unit session-3.scope)...":
// the process and the session it ran in.
bool ReadCallerLine(std::string_view message, Caller& caller) {
    const std::size_t requested = message.find(" requested from client PID ");
    if (requested == std::string_view::npos ||
        ShutdownTypeOfVerb(message.substr(0, requested)).empty()) {
        return false;
    }
    const std::size_t commStart = message.find("('", requested);
    const std::size_t commEnd =
        commStart == std::string_view::npos ? commStart : message.find("')", commStart + 2);
    caller.Process.clear();
    if (commEnd != std::string_view::npos) {
        caller.Process = FromUtf8(message.substr(commStart + 2, commEnd - commStart - 2));
    }
    caller.Session.clear();
    constexpr std::string_view kSessionUnit = "(unit session-";
    if (const std::size_t unit = message.find(kSessionUnit, requested);
        unit != std::string_view::npos) {
        const std::string_view rest = message.substr(unit + kSessionUnit.size());
        const std::size_t end = rest.find(".scope)");
        if (end != std::string_view::npos) {
            caller.Session = rest.substr(0, end);
        }
    }
    return true;
}

class MarkReader {
  public:
    MarkReader(sd_journal* journal, std::vector<Boot>& boots) : journal_(journal), boots_(boots) {
        for (std::size_t i = 0; i < boots_.size(); ++i) {
            bootIndex_.emplace(Key(boots_[i].Id), i);
        }
    }

    void ReadAll() {
        constexpr std::array<std::string_view, 6> kIds = {
            SD_MESSAGE_SHUTDOWN_STR,    SD_MESSAGE_SLEEP_START_STR,   SD_MESSAGE_SLEEP_STOP_STR,
            SD_MESSAGE_TIME_CHANGE_STR, SD_MESSAGE_SESSION_START_STR, SD_MESSAGE_JOURNAL_STOP_STR};
        Journal().JournalFlushMatches(journal_);
        for (const std::string_view id : kIds) {
            const std::string match = "MESSAGE_ID=" + std::string(id);
            if (Journal().JournalAddMatch(journal_, match.c_str(), match.size()) < 0) {
                return;
            }
        }
        // logind's lines that name who asked for a shutdown carry no id.
        constexpr std::string_view kLogind = "_COMM=systemd-logind";
        if (Journal().JournalAddDisjunction(journal_) < 0 ||
            Journal().JournalAddMatch(journal_, kLogind.data(), kLogind.size()) < 0 ||
            Journal().JournalSeekHead(journal_) < 0) {
            return;
        }
        while (Journal().JournalNext(journal_) > 0) {
            OnEntry();
        }
        Journal().JournalFlushMatches(journal_);
    }

  private:
    using BootKey = std::array<std::uint8_t, 16>;
    static BootKey Key(const sd_id128_t& id) {
        BootKey key{};
        std::memcpy(key.data(), id.bytes, key.size());
        return key;
    }

    Boot* BootOf(const sd_id128_t& id) {
        const auto found = bootIndex_.find(Key(id));
        return found == bootIndex_.end() ? nullptr : &boots_[found->second];
    }

    void OnEntry() {
        std::uint64_t realtime = 0;
        std::uint64_t monotonic = 0;
        sd_id128_t bootId{};
        if (!ReadTimes(journal_, realtime, monotonic, bootId)) {
            return;
        }
        Boot* boot = lastBoot_ != nullptr && sd_id128_equal(lastBoot_->Id, bootId) ? lastBoot_
                                                                                   : BootOf(bootId);
        if (boot == nullptr) {
            return;
        }
        lastBoot_ = boot;
        const std::string_view id = EntryMessageId(journal_);
        const FileTime time = UnixMicrosecondsToFileTime(realtime);
        if (id == SD_MESSAGE_SHUTDOWN_STR) {
            OnShutdownMessage(*boot, realtime, time);
        } else if (id == SD_MESSAGE_SLEEP_START_STR) {
            AddMark(*boot, LinuxMarkKind::Sleep, time);
        } else if (id == SD_MESSAGE_SLEEP_STOP_STR) {
            AddMark(*boot, LinuxMarkKind::Resume, time);
        } else if (id == SD_MESSAGE_TIME_CHANGE_STR) {
            // The first step sets the clock the boot's instant is read on.
            if (!boot->InstantFromClockStep && monotonic <= realtime) {
                boot->Instant = realtime - monotonic;
                boot->InstantFromClockStep = true;
            }
            AddMark(*boot, LinuxMarkKind::Entry, time);
        } else if (id == SD_MESSAGE_SESSION_START_STR) {
            const std::string_view session = FieldValue(journal_, "SESSION_ID");
            const std::string_view user = FieldValue(journal_, "USER_ID");
            if (sessions_ < kSessionLimit && session.size() <= kSessionIdLimit &&
                user.size() <= kUserNameLimit) {
                ++sessions_;
                boot->SessionUsers[std::string(session)] = FromUtf8(user);
            }
        } else if (id.empty()) {
            Caller caller;
            if (ReadCallerLine(FieldValue(journal_, "MESSAGE"), caller)) {
                caller.Time = realtime;
                boot->LastCaller = std::move(caller);
            }
        }
    }

    void OnShutdownMessage(Boot& boot, std::uint64_t realtime, FileTime time) {
        if (marks_ >= kMarkLimit) {
            return;
        }
        ++marks_;
        std::string_view verb = FieldValue(journal_, "SHUTDOWN");
        std::string_view wall;
        const std::string message(FieldValue(journal_, "MESSAGE"));
        ReadShutdownMessage(message, verb, wall);
        boot.ShutdownLogged = true;
        LinuxMark request;
        request.Kind = LinuxMarkKind::ShutdownRequest;
        request.Time = time;
        request.Type = ShutdownTypeOfVerb(verb);
        request.Reason = FromUtf8(wall);
        request.Process = RequesterOf(boot, realtime);
        boot.Marks.push_back(std::move(request));
    }

    // "systemctl (user alice)" when logind named the process and its login
    // session; else what it named; else logind itself, which carried it out.
    std::u16string RequesterOf(const Boot& boot, std::uint64_t realtime) const {
        const Caller& caller = boot.LastCaller;
        if (caller.Time == 0 || caller.Time > realtime ||
            realtime - caller.Time > kCallerWindowMicroseconds) {
            return u"systemd-logind";
        }
        std::u16string process = caller.Process.empty() ? u"unknown process" : caller.Process;
        if (!caller.Session.empty()) {
            const auto user = boot.SessionUsers.find(caller.Session);
            if (user != boot.SessionUsers.end() && !user->second.empty()) {
                process += u" (user " + user->second + u")";
            } else {
                process += u" (session " + FromUtf8(caller.Session) + u")";
            }
        }
        return process;
    }

    void AddMark(Boot& boot, LinuxMarkKind kind, FileTime time) {
        if (marks_ >= kMarkLimit) {
            return;
        }
        ++marks_;
        LinuxMark mark;
        mark.Kind = kind;
        mark.Time = time;
        boot.Marks.push_back(std::move(mark));
    }

    sd_journal* journal_;
    std::vector<Boot>& boots_;
    Boot* lastBoot_ = nullptr;
    std::map<BootKey, std::size_t> bootIndex_;
    std::size_t sessions_ = 0;
    std::size_t marks_ = 0;
};

// One boot's marks in the builder's order: the boot, what happened in it on
// the set clock (a mark before the boot's instant was taken on a clock not
// yet set), its last entry, and its clean end when it had one.
void AppendBootMarks(Boot& boot, std::vector<LinuxMark>& marks) {
    const FileTime instant = UnixMicrosecondsToFileTime(boot.Instant);
    const FileTime last = UnixMicrosecondsToFileTime(boot.LastEntry);
    LinuxMark start;
    start.Kind = LinuxMarkKind::Boot;
    start.Time = instant;
    marks.push_back(std::move(start));
    std::stable_sort(boot.Marks.begin(), boot.Marks.end(),
                     [](const LinuxMark& a, const LinuxMark& b) { return a.Time < b.Time; });
    for (LinuxMark& mark : boot.Marks) {
        if (mark.Time >= instant && mark.Time <= last) {
            marks.push_back(std::move(mark));
        }
    }
    LinuxMark end;
    end.Kind = LinuxMarkKind::Entry;
    end.Time = last;
    marks.push_back(end);
    if (boot.ShutdownLogged || boot.EndsWithJournalStop) {
        end.Kind = LinuxMarkKind::Shutdown;
        marks.push_back(std::move(end));
    }
}

// The boots grouped by host (in host-name order), each host's boots by their
// instants.
std::vector<LinuxHostHistory> HostHistories(std::vector<Boot>& boots) {
    std::stable_sort(boots.begin(), boots.end(), [](const Boot& a, const Boot& b) {
        return a.Host != b.Host ? a.Host < b.Host : a.Instant < b.Instant;
    });
    std::vector<LinuxHostHistory> hosts;
    for (Boot& boot : boots) {
        if (hosts.empty() || hosts.back().Host != boot.Host) {
            hosts.emplace_back();
            hosts.back().Host = boot.Host;
        }
        AppendBootMarks(boot, hosts.back().Marks);
    }
    return hosts;
}

std::vector<LinuxHostHistory> ReadJournal(sd_journal* journal) {
    // Fields are read for their first few kilobytes only, however long.
    Journal().JournalSetDataThreshold(journal, kFieldLimit);
    std::vector<Boot> boots = ReadBootBoundaries(journal);
    MarkReader(journal, boots).ReadAll();
    return HostHistories(boots);
}

}  // namespace

std::vector<LinuxHostHistory> ReadJournalFiles(const std::vector<std::string>& paths) {
    if (paths.empty()) {
        return {};
    }
    std::vector<const char*> list;
    for (const std::string& path : paths) {
        list.push_back(path.c_str());
    }
    list.push_back(nullptr);
    sd_journal* opened = nullptr;
    if (LoadJournalLibrary() == nullptr ||
        Journal().JournalOpenFiles(&opened, list.data(), 0) < 0) {
        return {};
    }
    const JournalPointer journal(opened);
    return ReadJournal(journal.get());
}

std::vector<LinuxHostHistory> ReadSystemJournal() {
    sd_journal* opened = nullptr;
    if (LoadJournalLibrary() == nullptr ||
        Journal().JournalOpen(&opened, SD_JOURNAL_LOCAL_ONLY | SD_JOURNAL_SYSTEM) < 0) {
        return {};
    }
    const JournalPointer journal(opened);
    return ReadJournal(journal.get());
}

}  // namespace uledger
