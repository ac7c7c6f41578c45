// The version text of a version resource, on blocks laid out as the
// system's version functions hand them out (Windows only).
#ifdef _WIN32
#include "platform/win32/file_version.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "util/utf.h"

namespace uledger {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends zero bytes up to the next multiple of four; a size that is already a multiple stays as
// it is.
void PadToFour(Bytes& bytes) {
    while (bytes.size() % 4 != 0) {
        bytes.push_back(0);
    }
}

// Low byte first, the order in which Windows reads 16-bit values from memory.
void PutWord(Bytes& bytes, std::uint16_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

// The terminating zero is part of the text in a version block, so it is written for an empty text
// too.
void PutText(Bytes& bytes, std::u16string_view text) {
    for (char16_t c : text) {
        PutWord(bytes, c);
    }
    PutWord(bytes, 0);
}

// One node: length, value length, type, key, value, children, each part
// starting on a four-byte boundary.
Bytes Node(std::u16string_view key, const Bytes& value, std::uint16_t valueLength,
           std::uint16_t type, const std::vector<Bytes>& children) {
    // Keeps six bytes free for the three leading 16-bit fields. The length is known only once the
    // children are in, so the fields are filled last.
    Bytes node(6, 0);
    PutText(node, key);
    // Offsets count from the node's own start. The key "FileVersion" takes 24 bytes with its zero
    // and ends at 30, so its value starts at 32. Children begin on a multiple of four, which keeps
    // this true inside a parent.
    PadToFour(node);
    node.insert(node.end(), value.begin(), value.end());
    PadToFour(node);
    for (const Bytes& child : children) {
        node.insert(node.end(), child.begin(), child.end());
        PadToFour(node);
    }
    // The length covers the header, key, value, children and padding; a reader adds it to the
    // node's start to reach the next sibling.
    node[0] = static_cast<std::uint8_t>(node.size());
    node[1] = static_cast<std::uint8_t>(node.size() >> 8);
    node[2] = static_cast<std::uint8_t>(valueLength);
    node[3] = static_cast<std::uint8_t>(valueLength >> 8);
    node[4] = static_cast<std::uint8_t>(type);
    return node;
}

Bytes TextValue(std::u16string_view key, std::u16string_view text) {
    Bytes value;
    PutText(value, text);
    // Text values give their length in characters with the terminating zero, not in bytes: "1.0"
    // counts 4. Type 1 marks text.
    return Node(key, value, static_cast<std::uint16_t>(text.size() + 1), 1, {});
}

Bytes StringTable(std::u16string_view name, std::u16string_view version) {
    std::vector<Bytes> strings{TextValue(u"ProductName", u"UptimeLedger")};
    // An empty version leaves the FileVersion entry out altogether instead of writing an empty
    // value.
    if (!version.empty()) {
        strings.push_back(TextValue(u"FileVersion", version));
    }
    return Node(name, {}, 0, 1, strings);
}

Bytes Translation(std::uint16_t language, std::uint16_t codePage) {
    Bytes value;
    PutWord(value, language);
    PutWord(value, codePage);
    // The value is binary, type 0, so its length is in bytes: two 16-bit numbers make 4.
    return Node(u"VarFileInfo", {}, 0, 1, {Node(u"Translation", value, 4, 0, {})});
}

std::vector<std::uint32_t> VersionBlock(const std::vector<Bytes>& stringTables,
                                        const std::vector<Bytes>& varInfo) {
    Bytes fixed(52, 0);
    const std::uint32_t signature = 0xFEEF04BD;
    // Writes the signature with its lowest byte first, as the fixed part begins with it.
    for (int i = 0; i < 4; ++i) {
        fixed[i] = static_cast<std::uint8_t>(signature >> (8 * i));
    }
    fixed[6] = 1;  // structure version 1.0
    std::vector<Bytes> children{Node(u"StringFileInfo", {}, 0, 1, stringTables)};
    children.insert(children.end(), varInfo.begin(), varInfo.end());
    const Bytes root = Node(u"VS_VERSION_INFO", fixed, 52, 0, children);
    // Room behind the block, as the system's copy has, and four-byte alignment.
    std::vector<std::uint32_t> block(root.size() / 2 + 16, 0);
    // The vector counts 32-bit elements: size / 2 + 16 of them hold twice the block's bytes and 64
    // more, so the copy fits.
    std::memcpy(block.data(), root.data(), root.size());
    return block;
}

std::string VersionOf(const std::vector<std::uint32_t>& block) {
    return ToUtf8(VersionTextOfBlock(block.data()));
}

// Language 0x0407 and code page 0x04E4 form the name "040704E4". The second table must therefore
// win, although the first has the name used as fallback.
TEST(FileVersion, ReadsTheBlockOfTheFirstTranslation) {
    EXPECT_EQ(
        VersionOf(VersionBlock({StringTable(u"040904E4", u"1.0"), StringTable(u"040704E4", u"2.0")},
                               {Translation(0x0407, 0x04E4)})),
        "2.0");
}

TEST(FileVersion, FallsBackTo040904E4) {
    // The translation names a block that is not there.
    EXPECT_EQ(VersionOf(VersionBlock({StringTable(u"040904E4", u" 1.05 ")},
                                     {Translation(0x0409, 0x04B0)})),
              "1.05");
    // No translation at all.
    EXPECT_EQ(VersionOf(VersionBlock({StringTable(u"040904E4", u"3.1")}, {})), "3.1");
}

TEST(FileVersion, MissingOrLongValues) {
    EXPECT_EQ(VersionOf(VersionBlock({StringTable(u"040904E4", u"")}, {})), "");
    // The only table has neither a name from a translation nor the fallback name, so its version
    // is not used.
    EXPECT_EQ(VersionOf(VersionBlock({StringTable(u"041104B0", u"9.9")}, {})), "");
    const std::u16string longVersion(300, u'7');
    // Longer texts are cut, not refused: 254 of the 300 characters remain.
    EXPECT_EQ(VersionOf(VersionBlock({StringTable(u"040904E4", longVersion)}, {})),
              std::string(254, '7'));
}

TEST(FileVersion, ReadsAProgramFile) {
    std::u16string version;
    EXPECT_FALSE(ReadFileVersion(u"Z:\\no\\such\\file.exe", version));
    EXPECT_TRUE(version.empty());
    wchar_t path[MAX_PATH] = {};
    ASSERT_GT(::GetSystemDirectoryW(path, MAX_PATH), 0u);
    // wchar_t has 16 bits on Windows, so the path can be read as UTF-16 text without conversion.
    std::u16string kernel(reinterpret_cast<const char16_t*>(path));
    kernel += u"\\kernel32.dll";
    EXPECT_TRUE(ReadFileVersion(kernel, version));
    EXPECT_FALSE(version.empty());
}

}  // namespace
}  // namespace uledger
#endif
