// Kept runs of template programs, and their replay. A kept run
// (Renderer::Trace) is one run of a template program as what it wrote: pieces
// of fixed text, values and embedded binary XML, in order.
//
// Which elements and attributes a run leaves out, and so which pieces it
// writes, depends only on which values are empty (no bytes, or the null type)
// and on which values write no text; a later record whose values are empty in
// the same places writes the same pieces around its own values, unless one of
// them writes no text where the kept run's wrote some, or the other way round
// (then the program executes). Runs with arrays or nested template instances
// are not replayed.
//
// A template's program is replayed when a kept run has the record's pattern of
// empty values, and executed otherwise, its run kept when it can be repeated.
// The executor passes each change of the output through EmitLiteral,
// EmitValue, EmitEmbedded and CutOutput, which record it into the run being
// kept; the first three stay in evtx_render.cpp beside the executor's loop,
// which calls them for every piece it writes. Relies on the types of
// evtx_render_internal.h and the bounds of evtx_render.h.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>

#include "engine/evtx/evtx_render.h"
#include "engine/evtx/evtx_render_internal.h"
#include "engine/evtx/evtx_values.h"
#include "util/bytes.h"

namespace uledger::evtx {

bool Renderer::RunTemplateProgram(const Program& program, std::span<const Value> values,
                                  EmptyValueMask empty, std::size_t depth) {
    if (recording_ != nullptr) {
        // A template inside a run being kept: that run is not replayed.
        StopRecording();
        return Execute(program, values, depth);
    }
    if (!program.Kept || !program.Valid || !empty.Known) {
        return Execute(program, values, depth);
    }
    for (const std::unique_ptr<Trace>& trace : program.Traces) {
        if (trace->EmptyValues == empty.Bits && trace->ValueCount == values.size()) {
            return (trace->Replayable && Replay(*trace, values, depth)) ||
                   Execute(program, values, depth);
        }
    }
    if (program.Traces.size() >= kMaxTracesPerProgram) {
        return Execute(program, values, depth);
    }
    auto trace = std::make_unique<Trace>();
    trace->EmptyValues = empty.Bits;
    trace->ValueCount = values.size();
    const std::size_t workBefore = budget_.Work;
    recording_ = trace.get();
    const bool ran = Execute(program, values, depth);
    recording_ = nullptr;
    trace->Work = budget_.Work - workBefore - trace->EmbeddedWork;
    if (ran) {
        program.Traces.push_back(std::move(trace));
    }
    return ran;
}

bool Renderer::Replay(const Trace& trace, std::span<const Value> values, std::size_t depth) {
    const Budget budgetBefore = budget_;
    const std::size_t start = out_.Size();
    const std::size_t framesBefore = frames_.size();
    const auto fail = [&] {
        // As if never tried: the program then executes.
        out_.Truncate(start);
        frames_.resize(framesBefore);
        budget_ = budgetBefore;
        return false;
    };
    budget_.Work += trace.Work;
    if (budget_.Work > kMaxRecordWork) {
        return fail();
    }
    for (const Trace::Step& step : trace.Steps) {
        if (step.Kind == Trace::StepKind::Text) {
            out_.AppendPiece(trace.Text.data() + step.TextStart, step.OutEnd - step.OutStart);
            continue;
        }
        const Value& value = values[step.ValueIndex];
        if (out_.Size() > kMaxRecordTextChars ||
            !RangeFits(chunk_.size(), value.Offset, value.Size)) {
            return fail();
        }
        // The value's type decides between the two, as in ExecuteSubstitution.
        const bool embedded = value.Type == kTypeBinXml;
        if (embedded != (step.Kind == Trace::StepKind::Embedded)) {
            return fail();
        }
        const std::size_t before = out_.Size();
        if (embedded) {
            if (!ExecuteEmbedded(value, depth)) {
                return fail();
            }
        } else {
            AppendValueText(out_, value.Type, chunk_.subspan(value.Offset, value.Size),
                            step.ValueEscape);
        }
        if ((out_.Size() == before) != step.WroteNothing) {
            return fail();
        }
    }
    if (out_.Size() > kMaxRecordTextChars) {
        return fail();
    }
    return true;
}

void Renderer::CutOutput(std::size_t size) {
    if (recording_ != nullptr) {
        Trace& trace = *recording_;
        while (!trace.Steps.empty() && trace.Steps.back().OutStart >= size) {
            if (trace.Steps.back().Kind == Trace::StepKind::Text) {
                trace.Text.resize(trace.Steps.back().TextStart);
            }
            trace.Steps.pop_back();
        }
        if (!trace.Steps.empty() && trace.Steps.back().OutEnd > size) {
            Trace::Step& last = trace.Steps.back();
            if (last.Kind != Trace::StepKind::Text) {
                // Not where elements and attributes begin: not a run to repeat.
                StopRecording();
            } else {
                trace.Text.resize(last.TextStart + (size - last.OutStart));
                last.OutEnd = size;
            }
        }
    }
    out_.Truncate(size);
}

void Renderer::StopRecording() {
    if (recording_ != nullptr) {
        recording_->Replayable = false;
        recording_->Steps.clear();
        recording_->Text.clear();
        recording_ = nullptr;
    }
}

}  // namespace uledger::evtx
