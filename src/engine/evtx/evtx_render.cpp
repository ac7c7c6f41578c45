// Rendering a record, and the executor: a compiled program run over the
// values of a template instance, writing its fixed text, its values (an
// optional one without a value leaving out its attribute or element, an array
// repeating its element), embedded binary XML and nested template instances
// into the record's text. Relies on the compiler (evtx_compiler.h) for the
// programs of records and embedded XML that are not one template instance,
// on the template caches (evtx_template_cache.cpp) for the programs of
// templates, and on evtx_replay.cpp to run those.
#include "engine/evtx/evtx_render.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/evtx/evtx_compiler.h"
#include "engine/evtx/evtx_render_internal.h"
#include "engine/evtx/evtx_tokens.h"
#include "engine/evtx/evtx_values.h"
#include "util/bytes.h"

namespace uledger::evtx {

// Grows the list to reach depth, then hands out that depth's program. Each program sits behind its
// own pointer, so a reference held by an outer run stays good when a deeper run makes the vector
// grow and move.
Renderer::Program& Renderer::ProgramAt(std::vector<std::unique_ptr<Program>>& programs,
                                       std::size_t depth) {
    while (programs.size() <= depth) {
        programs.push_back(std::make_unique<Program>());
    }
    return *programs[depth];
}

// One list of values per nesting depth, reused by the next instance at the same depth. As with
// ProgramAt, the pointers keep an outer run's list in place while deeper templates add lists of
// their own.
std::vector<Renderer::Value>& Renderer::ScratchValues(std::size_t depth) {
    while (scratchValues_.size() <= depth) {
        scratchValues_.push_back(std::make_unique<std::vector<Value>>());
    }
    return *scratchValues_[depth];
}

// The file's address serves as the owner, so records of the same file and chunk place can share
// the compiled templates.
bool Renderer::RenderRecord(const EvtxFile& file, const RecordRef& record) {
    return RenderRecordOf(file.ChunkSlot(record.Chunk), &file, record);
}

// Makes the chunk current, checks that the record lies inside it, then renders the bytes between
// its header and its size copy.
bool Renderer::RenderRecordOf(std::span<const std::uint8_t> chunk, const void* owner,
                              const RecordRef& record) {
    UseChunk(chunk, owner, record.Chunk);
    // The size is tested first because XmlEnd subtracts from it. At the minimum of 28 bytes,
    // XmlBegin and XmlEnd are both Offset + 24, an empty range. Clearing the text keeps Xml() from
    // still giving the previous record.
    if (record.Size < kMinRecordSize || !RangeFits(chunk_.size(), record.Offset, record.Size)) {
        out_.Clear();
        return false;
    }
    return RenderFragment(chunk_, record.XmlBegin(), record.XmlEnd());
}

// Resets what belongs to one record, then takes the short way for a lone template instance or
// compiles the whole range. The owner and index set last are passed on, so a call from
// RenderRecordOf keeps the same chunk identity.
bool Renderer::RenderFragment(std::span<const std::uint8_t> chunk, std::uint32_t begin,
                              std::uint32_t end) {
    UseChunk(chunk, chunkOwner_, chunkIndex_);
    out_.Clear();
    // A run that fails returns without popping its frames, so leftovers of the previous record may
    // still be here.
    frames_.clear();
    budget_ = Budget{};
    bool rendered = false;
    Op single{};
    if (FindSingleTemplate(begin, end, single)) {
        // The usual record: a fragment header, one template instance, the end.
        rendered = ExecuteTemplate(single, 0);
    } else {
        Program& program = ProgramAt(scratchPrograms_, 0);
        Compiler compiler(chunk_, program, budget_);
        rendered = compiler.Run(begin, end) && Execute(program, {}, 0);
    }
    // A record holds an event: binary XML that gives no text at all is not one.
    if (!rendered || out_.Size() == 0) {
        out_.Clear();
        return false;
    }
    return true;
}

// Runs one template instance: op.A is the offset of its definition, op.B that of its value count.
// The count is followed by one 4-byte descriptor per value, then by the values themselves, back to
// back in the same order.
bool Renderer::ExecuteTemplate(const Op& op, std::size_t depth) {
    if (depth + 1 > kMaxNestingDepth || ++budget_.Work > kMaxRecordWork) {
        return false;
    }
    // Read the values again from the chunk, checking them as the compiler did.
    const std::size_t instance = op.B;
    if (!RangeFits(chunk_.size(), instance, 4)) {
        return false;
    }
    const std::size_t count = LoadU32(chunk_.data() + instance);
    const std::size_t descriptors = instance + 4;
    // Dividing the room left avoids overflow in count * 4 and bounds the resize below. With a
    // 65536-byte chunk and descriptors at 1000, at most 16134 values pass. The subtraction cannot
    // wrap, since the four bytes before descriptors were just checked.
    if (count > (chunk_.size() - descriptors) / 4) {
        return false;
    }
    std::vector<Value>& values = ScratchValues(depth + 1);
    values.resize(count);
    // Running position of the value data. With the count at 1000 and three values of sizes 8, 0
    // and 4, the descriptors start at 1004 and the values at 1016, 1024 and 1024, ending at 1028;
    // bit 1 of the mask is set.
    std::size_t offset = descriptors + count * 4;
    // Empty values are marked as the descriptors are read (bits past the
    // 64th wrap around, but are then not used).
    EmptyValueMask empty;
    std::uint8_t arrays = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* descriptor = chunk_.data() + descriptors + i * 4;
        Value& value = values[i];
        value.Size = LoadU16(descriptor);
        value.Type = descriptor[2];
        value.Offset = static_cast<std::uint32_t>(offset);
        offset += value.Size;
        const bool isEmpty = value.Type == kTypeNull || value.Size == 0;
        // The remainder keeps the shift below 64, as a shift by the full width is undefined.
        empty.Bits |= std::uint64_t{isEmpty} << (i % 64);
        arrays |= value.Type & kArrayFlag;
    }
    empty.Known = count <= 64 && arrays == 0;
    // One check of the final end covers every value, because each starts where the one before it
    // ends.
    if (offset > chunk_.size()) {
        return false;
    }
    // The values live at depth + 1, the same depth the program runs at, so an instance nested in
    // it uses the next list and leaves these alone.
    const Program* program = TemplateAt(op.A, depth + 1);
    return program != nullptr && RunTemplateProgram(*program, values, empty, depth + 1);
}

// Writes fixed text and, while a run is being kept, notes it in the trace. Text that continues
// where the last text step ended extends that step: two characters written at 10 give a step from
// 10 to 12, and one more makes it 10 to 13.
void Renderer::EmitLiteral(const char16_t* text, std::size_t count) {
    if (recording_ != nullptr && count != 0) {
        Trace& trace = *recording_;
        const std::size_t at = out_.Size();
        if (trace.Steps.empty() || trace.Steps.back().Kind != Trace::StepKind::Text ||
            trace.Steps.back().OutEnd != at) {
            Trace::Step& step = trace.Steps.emplace_back();
            step.OutStart = at;
            step.OutEnd = at;
            step.TextStart = trace.Text.size();
        }
        trace.Steps.back().OutEnd += count;
        trace.Text.insert(trace.Text.end(), text, text + count);
    }
    out_.AppendPiece(text, count);
}

// Writes one value and, for a run being kept, records where its text fell, which value it was and
// how it was escaped. The text itself is not handed to the trace, since another record will have a
// different value there.
void Renderer::EmitValue(std::uint8_t type, std::span<const std::uint8_t> bytes, Escape escape,
                         std::uint32_t index) {
    const std::size_t before = out_.Size();
    AppendValueText(out_, type, bytes, escape);
    if (recording_ != nullptr) {
        recording_->AddValue(Trace::StepKind::Value, before, out_.Size(), index, escape);
    }
}

// Runs embedded binary XML with the outer recording set aside, so that its output enters the outer
// trace as one step. The recording is put back whether or not the run succeeded.
bool Renderer::EmitEmbedded(const Value& value, std::uint32_t index, std::size_t depth) {
    Trace* const recording = recording_;
    if (recording == nullptr) {
        return ExecuteEmbedded(value, depth);
    }
    // The embedded run is not part of this one: it has its own programs.
    recording_ = nullptr;
    const std::size_t before = out_.Size();
    const std::size_t workBefore = budget_.Work;
    const bool ran = ExecuteEmbedded(value, depth);
    recording_ = recording;
    // Work spent inside is kept apart in the trace: if the budget stood at 5 before and 12 after,
    // 7 is added.
    recording->EmbeddedWork += budget_.Work - workBefore;
    recording->AddValue(Trace::StepKind::Embedded, before, out_.Size(), index, Escape::Content);
    return ran;
}

// Recognises the common shape without compiling it. The order of the tests matters: the range is
// checked before its first and fifth bytes are read, and next is compared with end before the byte
// there is read. The resulting op carries the definition in A and the instance in B, as
// ExecuteTemplate expects.
bool Renderer::FindSingleTemplate(std::uint32_t begin, std::uint32_t end, Op& op) const {
    std::uint32_t definition = 0;
    std::uint32_t instance = 0;
    std::uint32_t next = 0;
    if (end <= chunk_.size() && RangeFits(end, begin, 5) && chunk_[begin] == kTokenFragmentHeader &&
        chunk_[begin + 4] == kTokenTemplateInstance &&
        ParseTemplateInstance(chunk_, begin + 4, end, definition, instance, next) &&
        (next == end || chunk_[next] == kTokenEndOfStream)) {
        op = Op{OpCode::Template, 0, 0, definition, instance};
        return true;
    }
    return false;
}

// Renders a value that is itself binary XML, either as one template instance or by compiling it.
bool Renderer::ExecuteEmbedded(const Value& value, std::size_t depth) {
    if (depth + 1 > kMaxNestingDepth) {
        return false;
    }
    // Embedded binary XML (the event data of classic providers) is usually
    // one template instance too: its cached program runs without compiling.
    Op single{};
    if (FindSingleTemplate(value.Offset, value.Offset + value.Size, single)) {
        return ExecuteTemplate(single, depth + 1);
    }
    // The program at depth may be the one now running, so the embedded stream is compiled into the
    // next slot. It runs with no values of its own, being outside any template instance.
    Program& program = ProgramAt(scratchPrograms_, depth + 1);
    Compiler compiler(chunk_, program, budget_);
    return compiler.Run(value.Offset, value.Offset + value.Size) && Execute(program, {}, depth + 1);
}

// Writes one value at its place, picks the array item for the current pass, or marks the open
// attribute or element as having a value left out. An empty value is not a failure; false means a
// bad range, a spent budget or failed embedded XML.
bool Renderer::ExecuteSubstitution(const Op& op, std::span<const Value> values, std::size_t depth,
                                   std::size_t frameBase) {
    if (++budget_.Work > kMaxRecordWork || out_.Size() > kMaxRecordTextChars) {
        return false;
    }
    const bool inAttribute = (op.Flags & kSubstitutionInAttribute) != 0;
    const Escape escape = inAttribute ? Escape::Attribute : Escape::Content;
    // An index beyond the instance's values takes a default Value rather than reading past the
    // list.
    const Value value = op.Index < values.size() ? values[op.Index] : Value{};
    if (!RangeFits(chunk_.size(), value.Offset, value.Size)) {
        return false;
    }
    const std::span<const std::uint8_t> bytes = chunk_.subspan(value.Offset, value.Size);
    // Most values are one plain value: written at once.
    if (value.Type != kTypeNull && value.Type != kTypeBinXml && !bytes.empty() &&
        (value.Type & kArrayFlag) == 0) {
        EmitValue(value.Type, bytes, escape, op.Index);
        return true;
    }
    // Frames below frameBase belong to the run that started this one. Without this test, a value
    // outside any element could mark or repeat an outer program's element.
    Frame* frame = frames_.size() > frameBase ? &frames_.back() : nullptr;

    std::span<const std::uint8_t> item = bytes;
    std::uint8_t type = value.Type;
    bool empty = type == kTypeNull || bytes.empty();
    // An array of binary XML is not split into items: it goes on to EmitValue whole, with the
    // array flag still in its type.
    const bool isArray = (type & kArrayFlag) != 0 && type != (kArrayFlag | kTypeBinXml);
    if (isArray && !empty) {
        // How often the element repeats depends on this record's items, so the run cannot serve as
        // a pattern for others.
        StopRecording();
        // An array repeats its element once per item; this pass writes one.
        type &= static_cast<std::uint8_t>(~kArrayFlag);
        if (frame == nullptr) {
            // Outside any element: the items one after another.
            std::size_t position = 0;
            while (NextArrayItem(value.Type, bytes, position, item, position)) {
                if (++budget_.Work > kMaxRecordWork) {
                    return false;
                }
                AppendValueText(out_, type, item, escape);
            }
            return true;
        }
        // The first array met in an element decides how many times the element is written.
        if (!frame->HasArray) {
            frame->HasArray = true;
            frame->ArrayIndex = op.Index;
            frame->ItemNumber = 0;
            frame->ItemPosition = 0;
        }
        if (frame->ArrayIndex == op.Index) {
            // ItemPosition moves only at ElementClose, so an array used twice in one element gives
            // the same item both times. Looking one item ahead avoids a last, empty element: for
            // three 4-byte items the passes start at 0, 4 and 8, and the pass at 8 finds nothing
            // after it and sets kNoItem.
            std::size_t next = 0;
            empty = !NextArrayItem(value.Type, bytes, frame->ItemPosition, item, next);
            // Another pass only when another item follows.
            std::span<const std::uint8_t> following;
            std::size_t after = 0;
            frame->NextPosition = !empty && NextArrayItem(value.Type, bytes, next, following, after)
                                      ? static_cast<std::uint32_t>(next)
                                      : kNoItem;
        } else {
            // A second array in the same element: its item of the same number.
            std::size_t position = 0;
            empty = true;
            // Counts from the array's start on each pass, so item number 2 takes three steps, each
            // charged to the budget. An array shorter than the first one counts as empty once it
            // runs out.
            for (std::size_t n = 0; n <= frame->ItemNumber; ++n) {
                if (++budget_.Work > kMaxRecordWork) {
                    return false;
                }
                empty = !NextArrayItem(value.Type, bytes, position, item, position);
                if (empty) {
                    break;
                }
            }
        }
    }
    if (empty) {
        // Only a mark is set here; whether anything is cut is decided at the close, when it is
        // known if other text was written. A value that is not optional leaves its empty attribute
        // or element standing.
        if ((op.Flags & kSubstitutionOptional) && frame != nullptr) {
            (inAttribute ? frame->DroppedAttr : frame->DroppedContent) = true;
        }
        return true;
    }
    if (type == kTypeBinXml) {
        return EmitEmbedded(value, op.Index, depth);
    }
    EmitValue(type, item, escape, op.Index);
    return true;
}

// Runs a program's ops in order. Frames are shared by nested runs on one stack, so this run
// touches only those above the size it found and must leave the stack at that size.
bool Renderer::Execute(const Program& program, std::span<const Value> values, std::size_t depth) {
    if (!program.Valid || depth > kMaxNestingDepth) {
        return false;
    }
    const std::size_t frameBase = frames_.size();
    const Op* ops = program.Ops.data();
    const std::size_t count = program.Ops.size();
    const char16_t* text = program.Text.Data();
    for (std::size_t pc = 0; pc < count; ++pc) {
        const Op& op = ops[pc];
        switch (op.Code) {
            case OpCode::Text:
                EmitLiteral(text + op.A, op.B);
                continue;
            case OpCode::ElementOpen: {
                Frame& frame = frames_.emplace_back();
                frame.OpenPc = static_cast<std::uint32_t>(pc);
                frame.OutStart = out_.Size();
                break;
            }
            case OpCode::ContentStart:
                // The text goes out before the position is taken, so an element that gains no
                // content still has ContentStart equal to the output size at its close.
                EmitLiteral(text + op.TailStart, op.TailLength);
                if (frames_.size() > frameBase) {
                    frames_.back().ContentStart = out_.Size();
                }
                continue;
            case OpCode::AttrOpen:
                if (frames_.size() > frameBase) {
                    Frame& frame = frames_.back();
                    frame.AttrStart = out_.Size();
                    // The text up to the value is written only after the switch, so the value's
                    // start is worked out ahead. If the output is at 40 and op.B is 7 for "
                    // Name='", the value starts at 47; when an optional value was left out and the
                    // output is still at 47, AttrClose cuts back to 40.
                    frame.AttrValueStart = out_.Size() + op.B;
                    frame.DroppedAttr = false;
                }
                break;
            case OpCode::AttrClose:
                if (frames_.size() > frameBase) {
                    Frame& frame = frames_.back();
                    if (frame.DroppedAttr && out_.Size() == frame.AttrValueStart) {
                        CutOutput(frame.AttrStart);
                    } else {
                        EmitLiteral(u"'", 1);
                    }
                }
                break;
            case OpCode::Substitution:
                if (!ExecuteSubstitution(op, values, depth, frameBase)) {
                    return false;
                }
                break;
            case OpCode::Template:
                if (!ExecuteTemplate(op, depth)) {
                    return false;
                }
                break;
            case OpCode::ElementClose: {
                // A close without an open element of this run would otherwise pop a frame of the
                // outer one.
                if (frames_.size() <= frameBase) {
                    return false;
                }
                Frame& frame = frames_.back();
                // The mark alone is not enough: fixed text or another value beside the missing one
                // moves the output on and keeps the element. With OutStart 100 and both
                // ContentStart and the output at 106, the cut goes back to 100.
                if (frame.DroppedContent && frame.ContentStart == out_.Size()) {
                    // Nothing but left-out values: the element is left out.
                    CutOutput(frame.OutStart);
                } else {
                    EmitLiteral(text + op.A, op.B);
                }
                if (frame.HasArray && frame.NextPosition != kNoItem) {
                    // The element again, for the array's next item.
                    if (++budget_.Work > kMaxRecordWork || out_.Size() > kMaxRecordTextChars) {
                        return false;
                    }
                    // The frame stays on the stack for the next pass, so the array's index and
                    // item number carry over, while the positions and marks of the pass just
                    // finished are reset.
                    frame.ItemPosition = frame.NextPosition;
                    frame.NextPosition = kNoItem;
                    ++frame.ItemNumber;
                    frame.OutStart = out_.Size();
                    frame.ContentStart = kNone;
                    frame.DroppedContent = false;
                    frame.DroppedAttr = false;
                    // The loop's increment then lands on the op after ElementOpen, which must not
                    // run again because it would push a second frame. Its trailing text is
                    // therefore written by hand on the next line.
                    pc = frame.OpenPc;
                    EmitLiteral(text + ops[pc].TailStart, ops[pc].TailLength);
                    continue;
                }
                frames_.pop_back();
                break;
            }
            case OpCode::Nop:
                break;
        }
        // Ops that break out of the switch end with the fixed text that follows them; those that
        // continue have already written theirs.
        EmitLiteral(text + op.TailStart, op.TailLength);
    }
    // An element still open at the end makes the run fail.
    return frames_.size() == frameBase;
}

}  // namespace uledger::evtx
