// The compiler: one token stream of a chunk made into a program (the types of
// evtx_render_internal.h), runs of fixed text and the places where values
// go; and what the template cache needs to know to keep that program for the
// chunks that follow. Relies on evtx_render_internal.h; included only by the
// engine's own files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/evtx/evtx_render.h"
#include "engine/evtx/evtx_render_internal.h"
#include "engine/evtx/evtx_values.h"
#include "util/bytes.h"

namespace uledger::evtx {

// Compiles one token stream of a chunk into a program.
class Compiler {
  public:
    Compiler(std::span<const std::uint8_t> chunk, Program& program, Renderer::Budget& budget)
        : chunk_(chunk), program_(program), budget_(budget) {}

    bool Run(std::uint32_t begin, std::uint32_t end);

    // A name field of the token stream, where it lies counted from the start
    // of the stream, and the name it gave: inline, right after the field
    // (Offset, counted from the start too), or stored earlier in the chunk
    // (its characters are NameText()[TextStart, + TextCount * 2)).
    struct NameField {
        std::uint32_t Position = 0;
        std::uint32_t Offset = 0;
        bool Inline = false;
        // An element's name, which counts only when it lies before the element.
        bool Element = false;
        std::uint32_t TextStart = 0;
        std::uint32_t TextCount = 0;
    };
    // Whether the program depends only on the stream's bytes read relative to
    // its start and on the names its fields give: elements have a dependency
    // identifier, and no template instance (whose offsets are the chunk's).
    bool Relocatable() const { return relocatable_; }
    const std::vector<NameField>& NameFields() const { return nameFields_; }
    const std::vector<std::uint8_t>& NameText() const { return nameText_; }

  private:
    // A name of the chunk's string table: hash chain (4), hash (2), character
    // count (2), the characters and a terminator.
    struct Name {
        const std::uint8_t* Chars = nullptr;
        std::size_t Count = 0;

        std::size_t StoredSize() const { return 8 + Count * 2 + 2; }
    };
    enum class State { Outside, StartTag, Content };
    struct OpenElement {
        std::size_t OpenOp = 0;
        std::size_t ContentOp = kNone;
        std::uint32_t NameOffset = 0;
        bool Dynamic = false;
    };

    bool Fits(std::size_t size) const { return RangeFits(end_, pos_, size); }
    bool ReadName(std::uint32_t offset, Name& name) const;
    // Reads a name offset stored at pos_ + at; an inline name right after the
    // field is stepped over. pos_ ends after both.
    bool TakeName(std::size_t at, Name& name, bool element = false);
    bool TakeElement(std::uint8_t token);
    bool TakeAttribute();
    bool TakeValueToken(Escape escape, bool& dynamic);
    bool TakeCData();
    bool TakeProcessingInstruction();
    bool TakeTemplateInstance();
    bool CloseElement(bool empty);
    bool Finish();

    std::size_t AddOp(OpCode code, std::uint8_t flags = 0, std::uint16_t index = 0,
                      std::uint32_t a = 0, std::uint32_t b = 0) {
        program_.Ops.push_back(Op{code, flags, index, a, b, 0, 0});
        return program_.Ops.size() - 1;
    }
    // Appends to the program's text and lets the last Text op cover it.
    void EmitText(std::u16string_view text);
    void EmitName(const Name& name);
    // Appends a name to the program's text without an op covering it.
    void AppendName(const Name& name);
    void EmitChars(const std::uint8_t* chars, std::size_t count, Escape escape);
    void ExtendText(std::size_t start);

    std::span<const std::uint8_t> chunk_;
    Program& program_;
    Renderer::Budget& budget_;
    std::uint32_t end_ = 0;
    std::uint32_t pos_ = 0;
    State state_ = State::Outside;
    std::vector<OpenElement> stack_;
    std::uint32_t begin_ = 0;
    bool relocatable_ = true;
    std::vector<NameField> nameFields_;
    std::vector<std::uint8_t> nameText_;
};

}  // namespace uledger::evtx
