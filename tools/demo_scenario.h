// The demo scenario: a readable text file, one logged event a line, from
// which make-demo writes the demo event-log folder. The format is described
// at the top of examples/demo-scenario.txt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/filetime.h"

namespace uledger::demo {

// Where the value of one data item of an event comes from.
enum class ValueFrom {
    Key,       // a key=value field of the line
    Computer,  // the line's computer name
    Fixed,     // always the default
};

// What a value given with a key must look like.
enum class ValueCheck {
    Any,
    NotEmpty,
    ReasonCode,    // "0x" and eight hexadecimal digits
    ServiceState,  // "running" or "stopped"
};

struct DataField {
    ValueFrom From = ValueFrom::Fixed;
    std::string_view Key;         // the line's key, for ValueFrom::Key
    std::u16string_view Item;     // the data item's name; empty: unnamed
    std::u16string_view Default;  // for Fixed, and for a key left out
    bool Required = false;
    ValueCheck Check = ValueCheck::Any;
};

// One kind of line, and the event it becomes in both log formats.
struct EventKind {
    std::string_view Word;  // as written in the scenario
    std::u16string_view Provider;
    std::u16string_view ProviderGuid;     // empty: a classic source
    std::u16string_view EventSourceName;  // empty: none
    std::uint16_t EventId = 0;
    std::optional<std::uint16_t> Qualifiers;
    std::uint8_t Version = 0;
    std::uint8_t Level = 4;  // 4 information, 1 critical
    std::uint16_t Task = 0;
    std::uint64_t Keywords = 0;
    std::span<const DataField> Fields;
};

struct DataValue {
    std::u16string_view Item;
    std::u16string Value;
};

struct ScenarioEvent {
    const EventKind* Kind = nullptr;
    FileTime Time = 0;  // whole seconds, UTC
    std::u16string Computer;
    std::vector<DataValue> Data;  // in the order of the kind's fields
};

struct Scenario {
    std::vector<ScenarioEvent> Events;
    // For each archive file, the number of events before its end; the events
    // after the last one make the current log.
    std::vector<std::size_t> ArchiveEnds;
};

// Bounds on hostile input.
inline constexpr std::size_t kMaxScenarioBytes = 1 << 20;
inline constexpr std::size_t kMaxLineBytes = 400;
inline constexpr std::size_t kMaxEvents = 5000;
inline constexpr std::size_t kMaxArchives = 16;

// Reads the scenario text; false with error naming the line when it is not
// a valid scenario.
bool ParseScenario(std::string_view text, Scenario& scenario, std::string& error);

}  // namespace uledger::demo
