// The renderer's working types, which evtx_render.h only declares: the ops
// and program that the compiler makes of a token stream, the kept runs of a
// program that replay repeats, the substitution values of a template
// instance, and the frames of the elements an executing program has open.
// Relies on evtx_render.h and evtx_values.h (TextOut, Escape); included only
// by the engine's own files, never by the renderer's callers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/evtx/evtx_render.h"
#include "engine/evtx/evtx_values.h"

namespace uledger::evtx {

// No position, and no array item.
inline constexpr std::size_t kNone = static_cast<std::size_t>(-1);
inline constexpr std::uint32_t kNoItem = static_cast<std::uint32_t>(-1);

enum class OpCode : std::uint8_t {
    Text,          // a: start in the program's text, b: length
    ElementOpen,   // an element that holds values begins
    ContentStart,  // its start tag has been closed by '>'
    ElementClose,  // a, b: its closing text, "/>" or "</name>"
    AttrOpen,      // an attribute that holds values begins; b: length of " name='"
    AttrClose,     // its closing quote
    Substitution,  // index: the value; flags: optional, in an attribute
    Template,      // a: the definition, b: the instance's value count and descriptors
    Nop,
};

struct Renderer::Op {
    OpCode Code = OpCode::Nop;
    std::uint8_t Flags = 0;
    std::uint16_t Index = 0;
    std::uint32_t A = 0;
    std::uint32_t B = 0;
    // Fixed text joined to the op: written after it (for ContentStart, before
    // the content starts; for ElementClose, once the element is done).
    std::uint32_t TailStart = 0;
    std::uint32_t TailLength = 0;
};

// One run of a template program as what it wrote: pieces of fixed text,
// values and embedded binary XML, in order. When a kept run may stand for a
// later one: evtx_replay.cpp.
struct Renderer::Trace {
    enum class StepKind : std::uint8_t { Text, Value, Embedded };
    struct Step {
        std::size_t OutStart = 0;  // where the run wrote it
        std::size_t OutEnd = 0;
        std::size_t TextStart = 0;  // Text: in Text
        std::uint32_t ValueIndex = 0;
        StepKind Kind = StepKind::Text;
        bool WroteNothing = false;  // a value that wrote no text
        Escape ValueEscape = Escape::Content;
    };
    std::uint64_t EmptyValues = 0;  // bit i: value i is empty
    std::size_t ValueCount = 0;
    bool Replayable = true;
    // Of the record's work bound, as the run took it outside embedded runs.
    std::size_t Work = 0;
    std::size_t EmbeddedWork = 0;
    std::vector<char16_t> Text;
    std::vector<Step> Steps;

    // A value, or embedded binary XML, that the run wrote at [start, end).
    void AddValue(StepKind kind, std::size_t start, std::size_t end, std::uint32_t index,
                  Escape escape) {
        Step& step = Steps.emplace_back();
        step.OutStart = start;
        step.OutEnd = end;
        step.ValueIndex = index;
        step.Kind = kind;
        step.WroteNothing = end == start;
        step.ValueEscape = escape;
    }
};

struct Renderer::Program {
    std::vector<Op> Ops;
    TextOut Text;
    bool Valid = false;
    // Kept in a cache, so that its runs are worth keeping too.
    bool Kept = false;
    mutable std::vector<std::unique_ptr<Trace>> Traces;

    void Clear() {
        Ops.clear();
        Text.Clear();
        Valid = false;
        Kept = false;
        Traces.clear();
    }
};

// A substitution value: where it lies in the chunk, and its type.
struct Renderer::Value {
    std::uint32_t Offset = 0;
    std::uint32_t Size = 0;
    std::uint8_t Type = kTypeNull;
};

// An element that holds values, while it is being written.
struct Renderer::Frame {
    std::size_t OutStart = 0;
    std::size_t ContentStart = kNone;
    std::size_t AttrStart = 0;
    std::size_t AttrValueStart = 0;
    std::uint32_t OpenPc = 0;
    // The array value that repeats this element, and the item being written.
    std::uint32_t ItemNumber = 0;
    std::uint32_t ItemPosition = 0;
    std::uint32_t NextPosition = kNoItem;
    std::uint16_t ArrayIndex = 0;
    bool HasArray = false;
    bool DroppedContent = false;
    bool DroppedAttr = false;
};

using Op = Renderer::Op;
using Program = Renderer::Program;

}  // namespace uledger::evtx
