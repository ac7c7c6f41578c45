// Binary XML of .evtx chunks rendered as event XML text, the way
// EvtRender(EvtRenderEventXml) gives it: no whitespace between tags,
// attribute values in single quotes, substitutions filled in, optional
// substitutions without a value leaving out their attribute or element, and
// array values repeating their element once per item.
//
// A token stream is first compiled into a small program: runs of fixed text
// (tags, names, literal values, already escaped) and the places where values
// go. A chunk's template definitions are compiled once and kept while the
// records of that chunk are rendered; a record then costs little more than
// copying text and writing its values.
//
// The renderer's parts, one to a file: evtx_tokens.h (the bytes of binary
// XML), evtx_compiler.h/.cpp (token stream to program),
// evtx_template_cache.cpp (the programs kept for a chunk and across chunks),
// evtx_replay.cpp (kept runs of template programs, repeated for later
// records) and evtx_render.cpp (the executor); the types they share are in
// evtx_render_internal.h, which only they include.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/evtx/evtx_file.h"
#include "engine/evtx/evtx_values.h"

namespace uledger::evtx {

// Bounds on hostile input: elements open inside one token stream, binary XML
// nested in templates and values, and the work and text of one record.
inline constexpr std::size_t kMaxElementDepth = 64;
inline constexpr std::size_t kMaxNestingDepth = 64;
inline constexpr std::size_t kMaxRecordWork = 4'000'000;
inline constexpr std::size_t kMaxRecordTextChars = 4'000'000;
// Text compiled into programs: for one token stream, for one record, and
// kept for the templates of one chunk.
inline constexpr std::size_t kMaxProgramChars = 1'000'000;
inline constexpr std::size_t kMaxCompiledChars = 4'000'000;
inline constexpr std::size_t kMaxCachedChars = 4'000'000;
// Definitions kept for the chunks that follow: their bytes, and how many of
// one data size and identifier.
inline constexpr std::size_t kMaxSharedTemplateBytes = 4'000'000;
inline constexpr std::size_t kMaxSharedTemplatesPerKey = 4;
// Runs of a kept template program remembered for replay, one per pattern of
// values left out. A run writes each piece of its program's text at most once
// (runs with arrays are not kept), so the runs kept hold at most four times
// the text of the programs kept.
inline constexpr std::size_t kMaxTracesPerProgram = 4;

class Renderer {
  public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Renders the record's event XML; false when its binary XML is unusable.
    // The text (without a terminator) stays in Xml() until the next call.
    bool RenderRecord(const EvtxFile& file, const RecordRef& record);
    // The same for a record of a chunk whose bytes the caller holds: owner
    // names the file, record.Chunk the chunk's place in it (a chunk's
    // compiled templates are kept while both stay the same).
    bool RenderRecordOf(std::span<const std::uint8_t> chunk, const void* owner,
                        const RecordRef& record);

    // Renders the binary XML in [begin, end) of a chunk; for tests and for
    // callers that locate the XML themselves.
    bool RenderFragment(std::span<const std::uint8_t> chunk, std::uint32_t begin,
                        std::uint32_t end);

    std::u16string_view Xml() const { return out_.View(); }
    // The same text followed by a NUL, valid until the next call.
    const char16_t* TerminatedXml() { return out_.Terminated(); }

    struct Op;
    struct Program;
    struct Value;
    struct Frame;
    struct Trace;
    // What one record has used so far of the bounds above.
    struct Budget {
        std::size_t Work = 0;
        std::size_t CompiledChars = 0;
    };

  private:
    bool Compile(std::uint32_t begin, std::uint32_t end, Program& program);
    bool Execute(const Program& program, std::span<const Value> values, std::size_t depth);
    bool ExecuteTemplate(const Op& op, std::size_t depth);
    bool ExecuteSubstitution(const Op& op, std::span<const Value> values, std::size_t depth,
                             std::size_t frameBase);
    bool ExecuteEmbedded(const Value& value, std::size_t depth);
    // Which of a template's values are empty (bit i: value i), when that
    // can be told: at most 64 values and none an array.
    struct EmptyValueMask {
        std::uint64_t Bits = 0;
        bool Known = false;
    };
    // Runs a template's program: by replaying an earlier run with the same
    // values left out, or by executing it (and keeping the run when it can
    // be replayed).
    bool RunTemplateProgram(const Program& program, std::span<const Value> values,
                            EmptyValueMask empty, std::size_t depth);
    bool Replay(const Trace& trace, std::span<const Value> values, std::size_t depth);
    // Every change of the output while a program runs goes through these, so
    // that a run being kept sees it.
    void EmitLiteral(const char16_t* text, std::size_t count);
    void EmitValue(std::uint8_t type, std::span<const std::uint8_t> bytes, Escape escape,
                   std::uint32_t index);
    bool EmitEmbedded(const Value& value, std::uint32_t index, std::size_t depth);
    void CutOutput(std::size_t size);
    void StopRecording();
    // Whether [begin, end) of the chunk is a fragment header, one template
    // instance and (perhaps) the end token; op then runs that instance.
    bool FindSingleTemplate(std::uint32_t begin, std::uint32_t end, Op& op) const;
    const Program* TemplateAt(std::uint32_t definition, std::size_t depth);
    static Program& ProgramAt(std::vector<std::unique_ptr<Program>>& programs, std::size_t depth);
    std::vector<Value>& ScratchValues(std::size_t depth);
    void UseChunk(std::span<const std::uint8_t> chunk, const void* owner, std::uint32_t index);

    std::span<const std::uint8_t> chunk_;
    const void* chunkOwner_ = nullptr;
    std::uint32_t chunkIndex_ = 0;
    std::unordered_map<std::uint32_t, std::shared_ptr<const Program>> templates_;
    std::size_t cachedChars_ = 0;
    // Programs of definitions seen in earlier chunks, which Windows writes
    // again into every chunk that uses them: a definition whose bytes are the
    // same, its inline names at the same places relative to it, compiles to
    // the same program. Kept by data size and the start of the identifier.
    struct SharedTemplate;
    const SharedTemplate* FindSharedTemplate(std::uint32_t definition) const;
    std::unordered_map<std::uint64_t, std::vector<SharedTemplate>> sharedTemplates_;
    std::size_t sharedBytes_ = 0;
    // Programs by nesting depth: of embedded binary XML, and of templates
    // that no longer fit in the cache.
    std::vector<std::unique_ptr<Program>> scratchPrograms_;
    std::vector<std::unique_ptr<Program>> uncachedTemplates_;
    std::vector<std::unique_ptr<std::vector<Value>>> scratchValues_;
    std::vector<Frame> frames_;
    // The run being kept, while its program executes.
    Trace* recording_ = nullptr;
    TextOut out_;
    Budget budget_;
};

}  // namespace uledger::evtx
