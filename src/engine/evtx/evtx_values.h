// The values of binary XML substitutions and their text in the event XML, as
// EvtRender(EvtRenderEventXml) writes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>

#include "util/bytes.h"
#include "util/containers.h"

namespace uledger::evtx {

// Value types of binary XML (the low seven bits; kArrayFlag marks an array).
enum ValueType : std::uint8_t {
    kTypeNull = 0x00,
    kTypeString = 0x01,      // UTF-16LE
    kTypeAnsiString = 0x02,  // 8-bit text of the Windows code page 1252
    kTypeInt8 = 0x03,
    kTypeUInt8 = 0x04,
    kTypeInt16 = 0x05,
    kTypeUInt16 = 0x06,
    kTypeInt32 = 0x07,
    kTypeUInt32 = 0x08,
    kTypeInt64 = 0x09,
    kTypeUInt64 = 0x0A,
    kTypeReal32 = 0x0B,
    kTypeReal64 = 0x0C,
    kTypeBool = 0x0D,  // 32-bit
    kTypeBinary = 0x0E,
    kTypeGuid = 0x0F,
    kTypeSizeT = 0x10,
    kTypeFileTime = 0x11,
    kTypeSystemTime = 0x12,
    kTypeSid = 0x13,
    kTypeHexInt32 = 0x14,
    kTypeHexInt64 = 0x15,
    kTypeEvtHandle = 0x20,
    kTypeBinXml = 0x21,
    kTypeEvtXml = 0x23,
    kArrayFlag = 0x80,
};

// A growing wide text with cheap appends; its storage is kept when it is
// cleared, so a text reused for every record stops allocating.
class TextOut {
  public:
    std::size_t Size() const { return size_; }
    const char16_t* Data() const { return data_.get(); }
    std::u16string_view View() const { return {data_.get(), size_}; }
    void Clear() { size_ = 0; }
    // Cuts the text back to size characters (size <= Size()).
    void Truncate(std::size_t size) { size_ = size; }

    void Append(const char16_t* text, std::size_t count) {
        if (count != 0) {
            std::memcpy(Extend(count), text, count * sizeof(char16_t));
        }
    }
    // The same for the pieces of fixed text between a record's values, most
    // of them a few tags long (CopyCharacters copies short ones inline).
    void AppendPiece(const char16_t* text, std::size_t count) {
        if (count != 0) {
            CopyCharacters(Extend(count), text, count);
        }
    }
    void Append(std::u16string_view text) { Append(text.data(), text.size()); }
    void Push(char16_t c) {
        if (size_ == capacity_) {
            Grow(1);
        }
        data_[size_++] = c;
    }
    // The text followed by a NUL that is not counted in it, for readers of
    // terminated text; valid until the text next changes.
    const char16_t* Terminated() {
        Push(u'\0');
        --size_;
        return data_.get();
    }
    // Room for count more characters, counted in the text; the caller writes them.
    char16_t* Extend(std::size_t count) {
        if (capacity_ - size_ < count) {
            Grow(count);
        }
        char16_t* target = data_.get() + size_;
        size_ += count;
        return target;
    }

  private:
    void Grow(std::size_t count);
    std::unique_ptr<char16_t[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// Where a text goes: element content escapes & < >, an attribute value in
// single quotes escapes ' and " as well.
enum class Escape : std::uint8_t { Content, Attribute };

// Appends UTF-16 text up to its first NUL, escaped for its place.
void AppendEscaped(TextOut& out, const char16_t* text, std::size_t count, Escape escape);
// The same for UTF-16LE bytes (an odd last byte is ignored).
void AppendEscapedUtf16(TextOut& out, std::span<const std::uint8_t> bytes, Escape escape);

// Decimal digits of value, without leading zeros.
void AppendUnsigned(TextOut& out, std::uint64_t value);

// AppendValueText for any type.
void AppendAnyValueText(TextOut& out, std::uint8_t type, std::span<const std::uint8_t> bytes,
                        Escape escape);

// Appends the text of one value of a scalar type (not an array, not binary
// XML). A value whose size does not fit its type, and a type this renderer
// does not know, is written as the hexadecimal digits of its bytes.
// Inline for unsigned integers of their own size, most of an event's values.
inline void AppendValueText(TextOut& out, std::uint8_t type, std::span<const std::uint8_t> bytes,
                            Escape escape) {
    const std::uint8_t* p = bytes.data();
    if (type == kTypeUInt16 && bytes.size() == 2) {
        AppendUnsigned(out, LoadLittleEndian<std::uint16_t>(p));
    } else if (type == kTypeUInt8 && bytes.size() == 1) {
        AppendUnsigned(out, p[0]);
    } else if (type == kTypeUInt32 && bytes.size() == 4) {
        AppendUnsigned(out, LoadLittleEndian<std::uint32_t>(p));
    } else if (type == kTypeUInt64 && bytes.size() == 8) {
        AppendUnsigned(out, LoadLittleEndian<std::uint64_t>(p));
    } else {
        AppendAnyValueText(out, type, bytes, escape);
    }
}

// The items of an array value (type with kArrayFlag), walked from a byte
// position: a string array holds NUL-terminated strings one after another,
// the others fixed-size items. False when no item starts at position.
bool NextArrayItem(std::uint8_t type, std::span<const std::uint8_t> bytes, std::size_t position,
                   std::span<const std::uint8_t>& item, std::size_t& next);
// How many items NextArrayItem gives from position 0.
std::size_t CountArrayItems(std::uint8_t type, std::span<const std::uint8_t> bytes);

// FILETIME as "YYYY-MM-DDThh:mm:ss.fffffffZ"; nothing for a time that has no
// calendar date (0x8000000000000000 and later).
void AppendFileTimeText(TextOut& out, std::uint64_t time);

}  // namespace uledger::evtx
