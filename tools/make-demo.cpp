// Writes the demo event-log folder from a scenario file (the format is
// described in examples/demo-scenario.txt):
//   make-demo SCENARIO OUT_FOLDER
// The folder gets one Archive-System-<time>.evtx per archive of the scenario,
// named after its newest event, then System.evtx with the events after the
// last archive, and SysEvent.Evt with those same events in the classic
// format. So both interfaces read the same periods, with or without the
// archive files. The same scenario always gives the same bytes: every time
// comes from the scenario.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "demo_scenario.h"
#include "evt_writer.h"
#include "evtx_writer.h"
#include "util/utf.h"

namespace {

using namespace uledger;
using demo::Scenario;
using demo::ScenarioEvent;
namespace fs = std::filesystem;

int Usage() {
    std::fprintf(stderr, "usage: make-demo SCENARIO OUT_FOLDER\n");
    return 2;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "make-demo: %s\n", message.c_str());
    return 1;
}

// At most limit bytes and one more, so that a larger file is seen as such.
bool ReadBounded(const fs::path& path, std::size_t limit, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    text.resize(limit + 1);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return !in.bad();
}

bool WriteBytes(const fs::path& path, std::span<const std::uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    return !out.fail();
}

testing::EvtxEvent ToEvtx(const ScenarioEvent& event, std::uint64_t recordId) {
    const demo::EventKind& kind = *event.Kind;
    testing::EvtxEvent written;
    written.Provider = kind.Provider;
    written.ProviderGuid = kind.ProviderGuid;
    written.EventSourceName = kind.EventSourceName;
    written.EventId = kind.EventId;
    written.Qualifiers = kind.Qualifiers;
    written.Version = kind.Version;
    written.Level = kind.Level;
    written.Task = kind.Task;
    written.Keywords = kind.Keywords;
    written.TimeCreated = event.Time;
    written.EventRecordId = recordId;
    written.Computer = event.Computer;
    for (const demo::DataValue& item : event.Data) {
        written.Data.push_back({std::u16string(item.Item), item.Value});
    }
    return written;
}

// The classic format has no levels: critical events become errors.
std::uint16_t ClassicEventType(std::uint8_t level) {
    return level <= 2 ? 1 : level == 3 ? 2 : 4;
}

testing::EvtRecord ToEvt(const ScenarioEvent& event, std::uint32_t recordNumber) {
    const demo::EventKind& kind = *event.Kind;
    testing::EvtRecord record;
    record.SourceName = kind.Provider;
    record.ComputerName = event.Computer;
    record.EventId = (static_cast<std::uint32_t>(kind.Qualifiers.value_or(0)) << 16) | kind.EventId;
    record.EventType = ClassicEventType(kind.Level);
    record.TimeGenerated = static_cast<std::uint32_t>(FileTimeToUnixSeconds(event.Time));
    record.TimeWritten = record.TimeGenerated;
    record.RecordNumber = recordNumber;
    for (const demo::DataValue& item : event.Data) {
        record.Strings.push_back(item.Value);
    }
    return record;
}

// "Archive-System-2026-03-05-16-05-30-000.evtx", from the archive's newest event.
std::string ArchiveName(FileTime newest) {
    SystemTime t;
    FileTimeToSystemTime(newest, t);
    char name[64];
    std::snprintf(name, sizeof name, "Archive-System-%04u-%02u-%02u-%02u-%02u-%02u-%03u.evtx",
                  unsigned{t.Year}, unsigned{t.Month}, unsigned{t.Day}, unsigned{t.Hour},
                  unsigned{t.Minute}, unsigned{t.Second}, unsigned{t.Milliseconds});
    return name;
}

// Events [begin, end) as one .evtx file; record ids run on across the files.
bool WriteEvtxPart(const Scenario& scenario, std::size_t begin, std::size_t end,
                   const fs::path& path) {
    testing::EvtxWriter writer;
    for (std::size_t i = begin; i < end; ++i) {
        if (!writer.Add(ToEvtx(scenario.Events[i], i + 1))) {
            return false;
        }
    }
    return writer.WriteFile(path.u16string());
}

bool WriteEvtPart(const Scenario& scenario, std::size_t begin, const fs::path& path) {
    std::vector<testing::EvtRecord> records;
    for (std::size_t i = begin; i < scenario.Events.size(); ++i) {
        records.push_back(ToEvt(scenario.Events[i], static_cast<std::uint32_t>(i + 1)));
    }
    return WriteBytes(path, testing::MakeEvt(records).Bytes);
}

int WriteFolder(const Scenario& scenario, const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    std::size_t begin = 0;
    for (const std::size_t end : scenario.ArchiveEnds) {
        const fs::path path = folder / ArchiveName(scenario.Events[end - 1].Time);
        if (!WriteEvtxPart(scenario, begin, end, path)) {
            return Fail("cannot write " + path.string());
        }
        begin = end;
    }
    const fs::path current = folder / "System.evtx";
    if (!WriteEvtxPart(scenario, begin, scenario.Events.size(), current)) {
        return Fail("cannot write " + current.string());
    }
    const fs::path classic = folder / "SysEvent.Evt";
    if (!WriteEvtPart(scenario, begin, classic)) {
        return Fail("cannot write " + classic.string());
    }
    std::fprintf(stderr, "%s: %zu events, %zu archives\n", folder.string().c_str(),
                 scenario.Events.size(), scenario.ArchiveEnds.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        return Usage();
    }
    const fs::path scenarioPath(argv[1]);
    std::string text;
    if (!ReadBounded(scenarioPath, demo::kMaxScenarioBytes, text)) {
        return Fail(std::string("cannot read ") + argv[1]);
    }
    Scenario scenario;
    std::string error;
    if (!demo::ParseScenario(text, scenario, error)) {
        return Fail(std::string(argv[1]) + ": " + error);
    }
    return WriteFolder(scenario, fs::path(argv[2]));
}
