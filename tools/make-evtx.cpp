// Writes a generated System log (.evtx) of about the size asked for: the
// same arguments always give the same file. Benchmark input.
//   make-evtx OUT.evtx [--megabytes N] [--computers N] [--seed N] [--classic]
// With --classic the same events go into a classic log (.evt) instead.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "evt_writer.h"
#include "evtx_writer.h"
#include "util/filetime.h"
#include "util/utf.h"

namespace {

// Returns the exit code for a bad command line, so callers can write return Usage(). Failures
// while generating or writing return 1 instead.
int Usage() {
    std::fprintf(stderr,
                 "usage: make-evtx OUT [--megabytes N] [--computers N] [--seed N] "
                 "[--classic]\n"
                 "  --megabytes N  file size in MiB, rounded up to whole 64 KiB chunks "
                 "(default 20)\n"
                 "  --computers N  computers whose histories follow one another (default 1)\n"
                 "  --seed N       another seed gives other events (default 1)\n"
                 "  --classic      a classic log (.evt) of the same events (about 70%% of the\n"
                 "                 .evtx file's size)\n");
    return 2;
}

// A whole number from 1 to limit, or 0.
unsigned long long Count(const char* text, unsigned long long limit) {
    char* end = nullptr;
    // A number too large for the type comes back as the largest value, which the limits of 4000
    // and 1000 then turn away.
    const unsigned long long value = std::strtoull(text, &end, 10);
    // Zero can stand for failure because 1 is the smallest value accepted. Text without digits
    // leaves end at text, and "20x" leaves it at the x, so both give 0.
    return (end != text && *end == '\0' && value >= 1 && value <= limit) ? value : 0;
}

// The classic format has no levels: critical events become errors.
std::uint16_t ClassicEventType(std::uint8_t level) {
    // Levels 1 and 2 both give 1, level 3 gives 2, and level 4 or higher gives 4.
    return level <= 2 ? 1 : level == 3 ? 2 : 4;
}

uledger::testing::EvtRecord ToClassicRecord(const uledger::testing::EvtxEvent& event,
                                            std::uint32_t recordNumber) {
    uledger::testing::EvtRecord record;
    // The event source name wins when there is one; the provider name is the fallback.
    record.SourceName = event.EventSourceName.empty() ? event.Provider : event.EventSourceName;
    record.ComputerName = event.Computer;
    // The qualifiers fill the upper 16 bits and the event id the lower: 0x8000 and 6008 (0x1778)
    // give 0x80001778. The cast comes before the shift because a 16-bit value would otherwise be
    // promoted to signed int, which cannot hold that result.
    record.EventId =
        (static_cast<std::uint32_t>(event.Qualifiers.value_or(0)) << 16) | event.EventId;
    record.EventType = ClassicEventType(event.Level);
    record.Category = event.Task;
    // The record keeps whole seconds in 32 bits, so any fraction of a second in the event's time
    // is lost.
    record.TimeGenerated =
        static_cast<std::uint32_t>(uledger::FileTimeToUnixSeconds(event.TimeCreated));
    record.TimeWritten = record.TimeGenerated;
    record.RecordNumber = recordNumber;
    // Only the values carry over, without their item names, so their order is what tells them
    // apart.
    for (const uledger::testing::EvtxDataItem& item : event.Data) {
        record.Strings.push_back(item.Value);
    }
    if (event.Binary) {
        record.Data = *event.Binary;
    }
    return record;
}

bool WriteClassicLog(const std::vector<uledger::testing::EvtxEvent>& events, const char* out) {
    std::vector<uledger::testing::EvtRecord> records;
    records.reserve(events.size());
    for (const uledger::testing::EvtxEvent& event : events) {
        // The size is read before the record is appended, so numbering starts at 1 and follows the
        // order of the events.
        records.push_back(ToClassicRecord(event, static_cast<std::uint32_t>(records.size() + 1)));
    }
    const std::vector<std::uint8_t> bytes = uledger::testing::MakeEvt(records).Bytes;
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    if (!file) {
        return false;
    }
    std::fprintf(stderr, "%s: %zu events, %zu bytes\n", out, records.size(), bytes.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace uledger;
    testing::SystemLogScenario scenario;
    scenario.TargetBytes = 20u << 20;
    scenario.Computers = 1;
    const char* out = nullptr;
    bool classic = false;
    for (int i = 1; i < argc; ++i) {
        // An option that needs a value but comes last matches no branch below and ends in the
        // usage text.
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--megabytes") == 0 && hasValue) {
            const unsigned long long megabytes = Count(argv[++i], 4000);
            if (megabytes == 0) {
                return Usage();
            }
            // The shift turns MiB into bytes. Even the limit of 4000 gives 4,194,304,000, which
            // still fits in 32 bits.
            scenario.TargetBytes = static_cast<std::size_t>(megabytes << 20);
        } else if (std::strcmp(argv[i], "--computers") == 0 && hasValue) {
            scenario.Computers = static_cast<std::size_t>(Count(argv[++i], 1000));
            if (scenario.Computers == 0) {
                return Usage();
            }
        } else if (std::strcmp(argv[i], "--seed") == 0 && hasValue) {
            scenario.Seed = Count(argv[++i], ~0ull);
            if (scenario.Seed == 0) {
                return Usage();
            }
        } else if (std::strcmp(argv[i], "--classic") == 0) {
            classic = true;
        } else if (argv[i][0] != '-' && out == nullptr) {
            out = argv[i];
        } else {
            return Usage();
        }
    }
    if (out == nullptr) {
        return Usage();
    }
    testing::EvtxWriter writer;
    std::vector<testing::EvtxEvent> events;
    // The events are collected in memory only for a classic log, which is built from that list;
    // otherwise the null pointer asks for no list and the writer alone holds the result.
    if (!testing::WriteSystemLogScenario(scenario, writer, classic ? &events : nullptr)) {
        std::fprintf(stderr, "make-evtx: an event could not be written\n");
        return 1;
    }
    if (classic) {
        if (!WriteClassicLog(events, out)) {
            std::fprintf(stderr, "make-evtx: cannot write %s\n", out);
            return 1;
        }
        return 0;
    }
    if (!writer.WriteFile(FromUtf8(out))) {
        std::fprintf(stderr, "make-evtx: cannot write %s\n", out);
        return 1;
    }
    std::fprintf(stderr, "%s: %zu events in %zu chunks, %zu bytes\n", out, writer.EventCount(),
                 writer.ChunkCount(), writer.FileSize());
    return 0;
}
