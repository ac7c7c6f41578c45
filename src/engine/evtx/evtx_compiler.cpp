// The compiler's reading of each token: names, elements, attributes, values,
// character data, processing instructions and template instances, each
// checked against the stream's end before its bytes are read; then the
// finished program's ops joined. Relies on evtx_tokens.h and on evtx_values.h
// for the text of the values it writes.
#include "engine/evtx/evtx_compiler.h"

#include "engine/evtx/evtx_file.h"
#include "engine/evtx/evtx_tokens.h"

namespace uledger::evtx {

// The count lies 6 bytes and the characters 8 bytes past offset. Both are checked against the
// whole chunk, not against end_, because a name may be stored outside the stream being compiled.
// The fixed 8 bytes are checked first, so the count is in range before it is read. The terminator
// is left unchecked here; TakeName covers it for a name it steps over. Chars points into the
// chunk, so nothing is copied.
bool Compiler::ReadName(std::uint32_t offset, Name& name) const {
    if (!RangeFits(chunk_.size(), offset, 8)) {
        return false;
    }
    name.Count = LoadU16(chunk_.data() + offset + 6);
    name.Chars = chunk_.data() + offset + 8;
    return RangeFits(chunk_.size(), offset + 8, name.Count * 2);
}

// Moves pos_ past the field before the name itself is checked, so a failure can leave pos_
// advanced. A caller that tries another layout has to put it back, as TakeElement does. The
// NameField is recorded as the last step, so a failed try adds none.
bool Compiler::TakeName(std::size_t at, Name& name, bool element) {
    if (!Fits(at + 4)) {
        return false;
    }
    const auto field = static_cast<std::uint32_t>(pos_ + at);
    const std::uint32_t offset = LoadU32(chunk_.data() + field);
    pos_ += static_cast<std::uint32_t>(at + 4);
    if (!ReadName(offset, name)) {
        return false;
    }
    NameField taken;
    taken.Position = field - begin_;
    taken.Element = element;
    // pos_ is now the byte after the field, so an equal offset means the name is stored inline and
    // must be stepped over, terminator included. A name of 5 characters takes 8 + 10 + 2 = 20
    // bytes.
    if (offset == pos_) {
        if (!Fits(name.StoredSize())) {
            return false;
        }
        pos_ += static_cast<std::uint32_t>(name.StoredSize());
        taken.Inline = true;
        taken.Offset = offset - begin_;
    } else {
        // TextStart counts bytes of nameText_, while TextCount counts characters, two bytes each.
        taken.TextStart = static_cast<std::uint32_t>(nameText_.size());
        taken.TextCount = static_cast<std::uint32_t>(name.Count);
        nameText_.insert(nameText_.end(), name.Chars, name.Chars + name.Count * 2);
    }
    nameFields_.push_back(taken);
    return true;
}

// Covers the text from start to the present end with an op. When the last op is a Text op that
// ends exactly at start, it grows; otherwise a new one is added. With "<" held as start 0, length
// 1, appending "Event" at 1 makes the length 6. Empty text adds no op. Callers note the text size
// before they append and pass it here afterwards.
void Compiler::ExtendText(std::size_t start) {
    const std::size_t length = program_.Text.Size() - start;
    if (length == 0) {
        return;
    }
    if (!program_.Ops.empty()) {
        Op& last = program_.Ops.back();
        if (last.Code == OpCode::Text && last.A + last.B == start) {
            last.B += static_cast<std::uint32_t>(length);
            return;
        }
    }
    AddOp(OpCode::Text, 0, 0, static_cast<std::uint32_t>(start),
          static_cast<std::uint32_t>(length));
}

void Compiler::EmitText(std::u16string_view text) {
    const std::size_t start = program_.Text.Size();
    program_.Text.Append(text);
    ExtendText(start);
}

void Compiler::EmitChars(const std::uint8_t* chars, std::size_t count, Escape escape) {
    const std::size_t start = program_.Text.Size();
    AppendEscapedUtf16(program_.Text, std::span(chars, count * 2), escape);
    ExtendText(start);
}

// Room is made for the full count, then cut back to what was written, because a name ends at its
// first zero character even when its count says more.
void Compiler::AppendName(const Name& name) {
    const std::size_t start = program_.Text.Size();
    char16_t* target = program_.Text.Extend(name.Count);
    std::size_t i = 0;
    for (; i < name.Count; ++i) {
        const char16_t c = LoadU16(name.Chars + i * 2);
        if (c == 0) {
            break;
        }
        target[i] = c;
    }
    program_.Text.Truncate(start + i);
}

void Compiler::EmitName(const Name& name) {
    const std::size_t start = program_.Text.Size();
    AppendName(name);
    ExtendText(start);
}

bool Compiler::TakeElement(std::uint8_t token) {
    // Bounds stack_, whatever nesting the stream claims.
    if (stack_.size() >= kMaxElementDepth) {
        return false;
    }
    // The token is followed by a dependency identifier (2), the data size (4)
    // and the name offset (4). Some writers leave the identifier out; the
    // name offset tells: it names an earlier string (past the chunk header)
    // or the one right after it.
    const std::uint32_t start = pos_;
    Name name;
    std::uint32_t nameOffset = 0;
    bool found = false;
    // The longer layout is tried first: token 1, identifier 2 and size 4 put the name offset at 7;
    // without the identifier it is at 5. For an element at 1000 the first try takes 1011 as
    // inline, or an offset between the chunk header and 1000 as earlier; 1200 is refused. Each try
    // starts again from start, since a failed TakeName may have moved pos_.
    for (const std::size_t nameField : {std::size_t{7}, std::size_t{5}}) {
        pos_ = start;
        if (!Fits(nameField + 4)) {
            continue;
        }
        nameOffset = LoadU32(chunk_.data() + start + nameField);
        const std::size_t after = start + nameField + 4;
        const bool earlier = nameOffset >= kChunkHeaderSize && nameOffset < start;
        if ((nameOffset == after || earlier) && TakeName(nameField, name, true)) {
            found = true;
            // Without the identifier, whether the longer form was rejected
            // depends on where the element lies.
            relocatable_ = relocatable_ && nameField == 7;
            break;
        }
    }
    if (!found) {
        return false;
    }
    if (token & kMoreFlag) {
        // The size of the attribute list.
        if (!Fits(4)) {
            return false;
        }
        pos_ += 4;
    }
    OpenElement element;
    // The op goes in before the "<", so that it stands ahead of all the element's text. Its index
    // is kept rather than a pointer, because Ops may reallocate as it grows. CloseElement uses the
    // index to blank the op if the element proves fixed.
    element.OpenOp = AddOp(OpCode::ElementOpen);
    element.NameOffset = nameOffset;
    EmitText(u"<");
    EmitName(name);
    stack_.push_back(element);
    state_ = State::StartTag;
    return true;
}

// Expects pos_ on a value-like token and steps past it on success. dynamic is set to true by a
// substitution and otherwise left alone, so one variable can gather the answer over several calls.
bool Compiler::TakeValueToken(Escape escape, bool& dynamic) {
    const std::uint8_t token = chunk_[pos_];
    switch (token & static_cast<std::uint8_t>(~kMoreFlag)) {
        case kTokenValue: {
            // Value type (a string) and character count.
            if (!Fits(4) || chunk_[pos_ + 1] != kTypeString) {
                return false;
            }
            const std::size_t count = LoadU16(chunk_.data() + pos_ + 2);
            // The count can be trusted as a length only after this second check: 3 characters need
            // 4 + 6 = 10 bytes before end_.
            if (!Fits(4 + count * 2)) {
                return false;
            }
            EmitChars(chunk_.data() + pos_ + 4, count, escape);
            pos_ += static_cast<std::uint32_t>(4 + count * 2);
            return true;
        }
        case kTokenNormalSubstitution:
        case kTokenOptionalSubstitution: {
            // A substitution carrying the more flag is refused, which also lets the next lines
            // compare the whole token. The index is the two bytes after the token; the fourth byte
            // is stepped over unread.
            if (token & kMoreFlag || !Fits(4)) {
                return false;
            }
            std::uint8_t flags = token == kTokenOptionalSubstitution ? kSubstitutionOptional : 0;
            if (escape == Escape::Attribute) {
                flags |= kSubstitutionInAttribute;
            }
            AddOp(OpCode::Substitution, flags, LoadU16(chunk_.data() + pos_ + 1));
            pos_ += 4;
            dynamic = true;
            return true;
        }
        case kTokenCharRef: {
            if (!Fits(3)) {
                return false;
            }
            EmitText(u"&#");
            const std::size_t start = program_.Text.Size();
            AppendValueText(program_.Text, kTypeUInt16, chunk_.subspan(pos_ + 1, 2),
                            Escape::Content);
            ExtendText(start);
            EmitText(u";");
            pos_ += 3;
            return true;
        }
        case kTokenEntityRef: {
            Name name;
            if (!TakeName(1, name)) {
                return false;
            }
            EmitText(u"&");
            EmitName(name);
            EmitText(u";");
            return true;
        }
        default:
            return false;
    }
}

// Called in the StartTag state, which TakeElement enters after pushing the element, so
// stack_.back() exists. The values are read until a token of another kind, and only then is it
// known whether the attribute is fixed text or needs its ops.
bool Compiler::TakeAttribute() {
    Name name;
    if (!TakeName(1, name)) {
        return false;
    }
    const std::size_t openOp = AddOp(OpCode::AttrOpen);
    const std::size_t textStart = program_.Text.Size();
    EmitText(u" ");
    EmitName(name);
    EmitText(u"='");
    // The length of the attribute's opening text, measured from before the space: for a name "Id"
    // it is 5, for " Id='". It has to be stored here because fixed values that follow extend the
    // same Text op.
    program_.Ops[openOp].B = static_cast<std::uint32_t>(program_.Text.Size() - textStart);
    bool dynamic = false;
    while (pos_ < end_) {
        const std::uint8_t base = chunk_[pos_] & static_cast<std::uint8_t>(~kMoreFlag);
        if (base != kTokenValue && base != kTokenNormalSubstitution &&
            base != kTokenOptionalSubstitution && base != kTokenCharRef &&
            base != kTokenEntityRef) {
            break;
        }
        // Run charges one unit for the whole attribute, so its values are charged one by one here.
        ++budget_.Work;
        if (!TakeValueToken(Escape::Attribute, dynamic)) {
            return false;
        }
    }
    // With a substitution, AttrClose is added and no closing quote goes into the text. A fixed
    // attribute has its opening op blanked and its quote written as plain text, so it can merge
    // with the text around it.
    if (dynamic) {
        AddOp(OpCode::AttrClose);
        stack_.back().Dynamic = true;
    } else {
        program_.Ops[openOp].Code = OpCode::Nop;
        EmitText(u"'");
    }
    return true;
}

bool Compiler::TakeCData() {
    if (!Fits(3)) {
        return false;
    }
    const std::size_t count = LoadU16(chunk_.data() + pos_ + 1);
    if (!Fits(3 + count * 2)) {
        return false;
    }
    EmitText(u"<![CDATA[");
    const std::size_t start = program_.Text.Size();
    // Copied without escaping, as CDATA requires. A zero character ends the text, but pos_ still
    // moves by the full count below, so the next token is found in the right place.
    for (std::size_t i = 0; i < count; ++i) {
        const char16_t c = LoadU16(chunk_.data() + pos_ + 3 + i * 2);
        if (c == 0) {
            break;
        }
        program_.Text.Push(c);
    }
    ExtendText(start);
    EmitText(u"]]>");
    pos_ += static_cast<std::uint32_t>(3 + count * 2);
    return true;
}

bool Compiler::TakeProcessingInstruction() {
    Name target;
    if (!TakeName(1, target)) {
        return false;
    }
    EmitText(u"<?");
    EmitName(target);
    if (pos_ < end_ && chunk_[pos_] == kTokenPIData) {
        if (!Fits(3)) {
            return false;
        }
        const std::size_t count = LoadU16(chunk_.data() + pos_ + 1);
        if (!Fits(3 + count * 2)) {
            return false;
        }
        if (count != 0) {
            EmitText(u" ");
            // Borrowing Name for the data makes EmitName stop it at a zero character, just as it
            // does the target.
            Name data{chunk_.data() + pos_ + 3, count};
            EmitName(data);
        }
        pos_ += static_cast<std::uint32_t>(3 + count * 2);
    }
    EmitText(u"?>");
    return true;
}

bool Compiler::TakeTemplateInstance() {
    std::uint32_t definition = 0;
    std::uint32_t instance = 0;
    std::uint32_t next = 0;
    if (!ParseTemplateInstance(chunk_, pos_, end_, definition, instance, next)) {
        return false;
    }
    // Charges for the instance's size as well as its token: 400 bytes add 100 units.
    budget_.Work += (next - instance) / 4;
    pos_ = next;
    relocatable_ = false;
    AddOp(OpCode::Template, 0, 0, definition, instance);
    return true;
}

// Needs an open element, which the StartTag and Content states imply. The name is read again from
// its stored offset for the end tag. Dynamic concerns this element alone: a substitution marks the
// innermost open element, and closing that one does not mark its parent.
bool Compiler::CloseElement(bool empty) {
    OpenElement element = stack_.back();
    stack_.pop_back();
    Name name;
    if (!ReadName(element.NameOffset, name)) {
        return false;
    }
    const std::size_t start = program_.Text.Size();
    if (empty) {
        program_.Text.Append(u"/>");
    } else {
        program_.Text.Append(u"</");
        AppendName(name);
        program_.Text.Append(u">");
    }
    if (element.Dynamic) {
        // A close op of its own, which decides whether the element stays.
        AddOp(OpCode::ElementClose, 0, 0, static_cast<std::uint32_t>(start),
              static_cast<std::uint32_t>(program_.Text.Size() - start));
    } else {
        ExtendText(start);
        // Blanked rather than erased, because elements still open hold indexes into Ops that an
        // erase would shift. Finish removes the blanks. ContentOp stays kNone for an element
        // closed by "/>".
        program_.Ops[element.OpenOp].Code = OpCode::Nop;
        if (element.ContentOp != kNone) {
            program_.Ops[element.ContentOp].Code = OpCode::Nop;
        }
    }
    state_ = stack_.empty() ? State::Outside : State::Content;
    return true;
}

bool Compiler::Run(std::uint32_t begin, std::uint32_t end) {
    program_.Clear();
    if (begin > end || end > chunk_.size()) {
        return false;
    }
    // About one op for every few bytes of tokens.
    program_.Ops.reserve((end - begin) / 8);
    pos_ = begin;
    end_ = end;
    begin_ = begin;
    relocatable_ = true;
    nameFields_.clear();
    nameText_.clear();
    while (pos_ < end_) {
        // The text size is tested before each token, so the last one may overshoot; Finish tests
        // it again.
        if (++budget_.Work > kMaxRecordWork || program_.Text.Size() > kMaxProgramChars) {
            return false;
        }
        const std::uint8_t token = chunk_[pos_];
        const std::uint8_t base = token & static_cast<std::uint8_t>(~kMoreFlag);
        // Stays false for a token that the present state does not accept, which ends the compile.
        // Inside a start tag that is anything but an attribute or one of the two closing tokens.
        bool ok = false;
        bool dynamic = false;
        if (state_ == State::StartTag) {
            if (base == kTokenAttribute) {
                ok = TakeAttribute();
            } else if (token == kTokenCloseStartElement) {
                EmitText(u">");
                stack_.back().ContentOp = AddOp(OpCode::ContentStart);
                state_ = State::Content;
                ++pos_;
                ok = true;
            } else if (token == kTokenCloseEmptyElement) {
                ++pos_;
                ok = CloseElement(true);
            }
        } else {
            switch (base) {
                case kTokenEndOfStream:
                    if (state_ == State::Outside && token == kTokenEndOfStream) {
                        return Finish();
                    }
                    break;
                case kTokenFragmentHeader:
                    // Major and minor version and flags follow.
                    if (token == kTokenFragmentHeader && Fits(4)) {
                        pos_ += 4;
                        ok = true;
                    }
                    break;
                case kTokenOpenStartElement:
                    ok = TakeElement(token);
                    break;
                case kTokenEndElement:
                    if (state_ == State::Content && token == kTokenEndElement) {
                        ++pos_;
                        ok = CloseElement(false);
                    }
                    break;
                case kTokenValue:
                case kTokenCharRef:
                case kTokenEntityRef:
                case kTokenNormalSubstitution:
                case kTokenOptionalSubstitution:
                    ok = TakeValueToken(Escape::Content, dynamic);
                    // A substitution outside every element is accepted and has no element to mark.
                    if (dynamic && !stack_.empty()) {
                        stack_.back().Dynamic = true;
                    }
                    break;
                case kTokenCData:
                    ok = token == kTokenCData && TakeCData();
                    break;
                case kTokenPITarget:
                    ok = token == kTokenPITarget && TakeProcessingInstruction();
                    break;
                case kTokenTemplateInstance:
                    ok = token == kTokenTemplateInstance && TakeTemplateInstance();
                    break;
                default:
                    break;
            }
        }
        if (!ok) {
            return false;
        }
    }
    // The stream ended without its end token: usable when nothing is left open.
    if (state_ != State::Outside) {
        return false;
    }
    return Finish();
}

bool Compiler::Finish() {
    // Added before the test, so the text of a refused program counts against the budget too.
    budget_.CompiledChars += program_.Text.Size();
    if (program_.Text.Size() > kMaxProgramChars || budget_.CompiledChars > kMaxCompiledChars) {
        return false;
    }
    // Drop the ops that turned out to be plain text, and join the text runs
    // they separated.
    std::vector<Op>& ops = program_.Ops;
    // Compacts in place; kept cannot pass the op being read. For "<Event>hi</Event>" the two
    // blanked ops leave text runs 0 to 7 and 7 to 17, which become one run of 17 characters.
    std::size_t kept = 0;
    for (const Op& op : ops) {
        if (op.Code == OpCode::Nop) {
            continue;
        }
        if (op.Code == OpCode::Text && kept > 0 && ops[kept - 1].Code == OpCode::Text &&
            ops[kept - 1].A + ops[kept - 1].B == op.A) {
            ops[kept - 1].B += op.B;
            continue;
        }
        ops[kept++] = op;
    }
    ops.resize(kept);
    // Join each text run to the op next to it, so that fewer ops run.
    kept = 0;
    for (std::size_t i = 0; i < ops.size(); ++i) {
        const Op& op = ops[i];
        if (op.Code == OpCode::Text) {
            // Unlike other ops, ContentStart takes the text before it as its tail, and this choice
            // comes first. The text after it therefore stays an op of its own, as the next test
            // ensures. An element with one substituted attribute and one substituted content value
            // goes from ten ops to seven: the text of the tag's start joins ElementOpen, the
            // attribute's opening joins AttrOpen, and ">" joins ContentStart.
            if (i + 1 < ops.size() && ops[i + 1].Code == OpCode::ContentStart) {
                ops[i + 1].TailStart = op.A;
                ops[i + 1].TailLength = op.B;
                continue;
            }
            if (kept > 0 && ops[kept - 1].Code != OpCode::Text &&
                ops[kept - 1].Code != OpCode::ContentStart && ops[kept - 1].TailLength == 0) {
                ops[kept - 1].TailStart = op.A;
                ops[kept - 1].TailLength = op.B;
                continue;
            }
        }
        ops[kept++] = op;
    }
    ops.resize(kept);
    program_.Valid = true;
    return true;
}

}  // namespace uledger::evtx
