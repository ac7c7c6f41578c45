// The template caches. The programs of a chunk's template definitions are
// kept, by the definition's offset, while records of that chunk are rendered.
// The programs of definitions seen in earlier chunks, which Windows writes
// again into every chunk that uses them, are kept for the chunks that follow:
// a definition with the same bytes and the same names at the same places
// relative to it takes the kept program instead of being compiled. Relies on
// the compiler (evtx_compiler.h) for the programs and for where their names
// lie; the bounds on what is kept are those of evtx_render.h.
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "engine/evtx/evtx_compiler.h"
#include "engine/evtx/evtx_file.h"
#include "engine/evtx/evtx_render.h"
#include "engine/evtx/evtx_render_internal.h"
#include "engine/evtx/evtx_tokens.h"
#include "util/bytes.h"

namespace uledger::evtx {

// A definition seen in an earlier chunk: its bytes, the names it gave, and
// its program.
struct Renderer::SharedTemplate {
    std::vector<std::uint8_t> Bytes;
    std::vector<Compiler::NameField> NameFields;
    std::vector<std::uint8_t> NameText;
    // What compiling it costs a record: work and program text.
    std::size_t Work = 0;
    std::shared_ptr<const Program> Compiled;
};

// A renderer is made and destroyed here, where the type of the definitions it
// keeps across chunks is complete.
Renderer::Renderer() = default;
Renderer::~Renderer() = default;

// The programs of a chunk's definitions are kept until another chunk is used.
void Renderer::UseChunk(std::span<const std::uint8_t> chunk, const void* owner,
                        std::uint32_t index) {
    if (owner != chunkOwner_ || index != chunkIndex_ || chunk.data() != chunk_.data() ||
        chunk.size() != chunk_.size()) {
        templates_.clear();
        cachedChars_ = 0;
        chunk_ = chunk;
        chunkOwner_ = owner;
        chunkIndex_ = index;
    }
}

namespace {

// Whether count bytes at a and b are equal; nothing to compare is equal (an
// empty vector's data may be null, which memcmp must not be given).
bool SameBytes(const std::uint8_t* a, const std::uint8_t* b, std::size_t count) {
    return count == 0 || std::memcmp(a, b, count) == 0;
}

// Keys of the shared templates: the data size and the identifier's first
// four bytes (read only when the header fits).
std::uint64_t SharedTemplateKey(std::span<const std::uint8_t> chunk, std::uint32_t definition) {
    return (std::uint64_t{LoadU32(chunk.data() + definition + 20)} << 32) |
           LoadU32(chunk.data() + definition + 4);
}

// Whether the name field at position of the chunk (a stream that starts at
// begin) gives the name it gave where it was compiled.
bool SameName(std::span<const std::uint8_t> chunk, std::uint32_t begin,
              const Compiler::NameField& field, const std::vector<std::uint8_t>& text) {
    const std::uint32_t position = begin + field.Position;
    const std::uint32_t offset = LoadU32(chunk.data() + position);
    if (field.Inline) {
        return offset == begin + field.Offset;
    }
    // Stored elsewhere: not inline here either, before its element when it
    // names one (the element's token stands 7 bytes before the field), and
    // the same characters.
    if (offset == position + 4 ||
        (field.Element && (offset < kChunkHeaderSize || offset >= position - 7))) {
        return false;
    }
    if (!RangeFits(chunk.size(), offset, 8)) {
        return false;
    }
    const std::size_t count = LoadU16(chunk.data() + offset + 6);
    return count == field.TextCount && RangeFits(chunk.size(), offset + 8, count * 2) &&
           SameBytes(chunk.data() + offset + 8, text.data() + field.TextStart, count * 2);
}

// Whether the stream at begin has a shared template's bytes, apart from its
// name fields, and its name fields give the same names.
bool SameRelocated(std::span<const std::uint8_t> chunk, std::uint32_t begin,
                   const std::vector<std::uint8_t>& bytes,
                   const std::vector<Compiler::NameField>& fields,
                   const std::vector<std::uint8_t>& text) {
    const std::uint8_t* data = chunk.data() + begin;
    std::size_t at = 0;
    for (const Compiler::NameField& field : fields) {
        if (!SameBytes(data + at, bytes.data() + at, field.Position - at) ||
            !SameName(chunk, begin, field, text)) {
            return false;
        }
        at = field.Position + 4;
    }
    return SameBytes(data + at, bytes.data() + at, bytes.size() - at);
}

// Name fields in stream order, each inside the stream: what SameRelocated
// can check.
bool FieldsInOrder(const std::vector<Compiler::NameField>& fields, std::size_t size) {
    std::size_t at = 0;
    for (const Compiler::NameField& field : fields) {
        if (field.Position < at || field.Position > size || size - field.Position < 4) {
            return false;
        }
        at = field.Position + 4;
    }
    return true;
}

}  // namespace

const Renderer::SharedTemplate* Renderer::FindSharedTemplate(std::uint32_t definition) const {
    const auto found = sharedTemplates_.find(SharedTemplateKey(chunk_, definition));
    if (found == sharedTemplates_.end()) {
        return nullptr;
    }
    const std::uint32_t begin = definition + kTemplateHeaderSize;
    for (const SharedTemplate& shared : found->second) {
        // Compiling it here would stay within this record's bounds too; one
        // that would not is compiled, to fail as it fails.
        if (budget_.Work + shared.Work > kMaxRecordWork ||
            budget_.CompiledChars + shared.Compiled->Text.Size() > kMaxCompiledChars) {
            continue;
        }
        if (SameRelocated(chunk_, begin, shared.Bytes, shared.NameFields, shared.NameText)) {
            return &shared;
        }
    }
    return nullptr;
}

const Renderer::Program* Renderer::TemplateAt(std::uint32_t definition, std::size_t depth) {
    const auto found = templates_.find(definition);
    if (found != templates_.end()) {
        return found->second.get();
    }
    std::uint32_t dataSize = 0;
    bool fits = RangeFits(chunk_.size(), definition, kTemplateHeaderSize);
    if (fits) {
        dataSize = LoadU32(chunk_.data() + definition + 20);
        fits = RangeFits(chunk_.size(), definition + kTemplateHeaderSize, dataSize);
    }
    if (fits) {
        if (const SharedTemplate* shared = FindSharedTemplate(definition);
            shared != nullptr && cachedChars_ + shared->Compiled->Text.Size() <= kMaxCachedChars) {
            budget_.Work += shared->Work;
            budget_.CompiledChars += shared->Compiled->Text.Size();
            cachedChars_ += shared->Compiled->Text.Size();
            return templates_.emplace(definition, shared->Compiled).first->second.get();
        }
    }
    auto program = std::make_shared<Program>();
    const std::size_t workBefore = budget_.Work;
    bool relocatable = false;
    std::vector<Compiler::NameField> nameFields;
    std::vector<std::uint8_t> nameText;
    if (fits) {
        const std::uint32_t begin = definition + kTemplateHeaderSize;
        Compiler compiler(chunk_, *program, budget_);
        compiler.Run(begin, begin + dataSize);
        relocatable = compiler.Relocatable();
        nameFields = compiler.NameFields();
        nameText = compiler.NameText();
    }
    if (!program->Valid && budget_.Work > kMaxRecordWork) {
        // Out of work for this record, not a bad definition: do not remember it.
        return nullptr;
    }
    if (cachedChars_ + program->Text.Size() > kMaxCachedChars) {
        // The cache is full: this definition is compiled again when used again.
        Program& uncached = ProgramAt(uncachedTemplates_, depth);
        std::swap(uncached, *program);
        return &uncached;
    }
    cachedChars_ += program->Text.Size();
    if (program->Valid && relocatable && FieldsInOrder(nameFields, dataSize) &&
        sharedBytes_ + dataSize + nameText.size() <= kMaxSharedTemplateBytes) {
        // A few definitions per key: a lookup then compares at most a few
        // times the bytes that compiling would read.
        std::vector<SharedTemplate>& alike =
            sharedTemplates_[SharedTemplateKey(chunk_, definition)];
        if (alike.size() < kMaxSharedTemplatesPerKey) {
            const std::uint8_t* data = chunk_.data() + definition + kTemplateHeaderSize;
            sharedBytes_ += dataSize + nameText.size();
            alike.push_back(SharedTemplate{std::vector<std::uint8_t>(data, data + dataSize),
                                           std::move(nameFields), std::move(nameText),
                                           budget_.Work - workBefore, program});
        }
    }
    // A definition that does not compile is kept too, so it is tried only once.
    program->Kept = true;
    return templates_.emplace(definition, std::move(program)).first->second.get();
}

}  // namespace uledger::evtx
