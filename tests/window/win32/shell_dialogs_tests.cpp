/*
 * Checks the text of the file-type filter and the copying of a file to the clipboard. The
 * fixture's hidden window opens the clipboard, the tested call fills and closes it, and the
 * fixture then opens it again to read the result through the system alone.
 */
#include "platform/win32/shell_dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "temp_folder.h"

namespace uledger {
namespace {

using namespace std::string_literals;

TEST(BuildFilter, GivesEachTypeItsLabelAndPatternThenAClosingTerminator) {
    const FilterEntry entries[] = {{u"Text File", u"*.txt"}, {u"HTML File", u"*.html"}};
    // The s suffix keeps the embedded nulls; a plain literal would end the comparison at the first
    // one. The last two nulls are the end of the last pattern and the end of the list.
    EXPECT_EQ(BuildFilter(entries), u"Text File (*.txt)\0*.txt\0HTML File (*.html)\0*.html\0\0"s);
    EXPECT_EQ(BuildFilter({}), u"\0"s);
}

// A window that owns the clipboard while a test runs.
class ClipboardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Emptying the clipboard gives it to the window that opened it, and without an owner
        // SetClipboardData fails.
        owner_ = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                   nullptr, nullptr);
        ASSERT_NE(owner_, nullptr);
    }
    void TearDown() override { ::DestroyWindow(owner_); }

    // Puts text on the clipboard through the system alone.
    void PutText(std::u16string_view text) {
        ASSERT_TRUE(::OpenClipboard(owner_));
        ::EmptyClipboard();
        // The clipboard takes movable global memory and owns the block once it is set, so it is
        // not freed here. "old" needs 4 characters with its terminator, 8 bytes.
        HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t));
        auto* characters = static_cast<char16_t*>(::GlobalLock(block));
        text.copy(characters, text.size());
        characters[text.size()] = u'\0';
        ::GlobalUnlock(block);
        ::SetClipboardData(CF_UNICODETEXT, block);
        ::CloseClipboard();
    }

    // The clipboard's text, or "<none>" when it holds none.
    std::u16string ClipboardText() {
        // A text of its own, so that a failed open is not taken for an empty clipboard.
        if (!::OpenClipboard(owner_)) {
            return u"<not opened>";
        }
        std::u16string text = u"<none>";
        if (HANDLE block = ::GetClipboardData(CF_UNICODETEXT)) {
            text = static_cast<const char16_t*>(::GlobalLock(block));
            ::GlobalUnlock(block);
        }
        ::CloseClipboard();
        return text;
    }

    DWORD CopyToClipboard(std::u16string_view path) {
        if (!::OpenClipboard(owner_)) {
            // Differs from both results the tests expect, 0 and ERROR_FILE_NOT_FOUND.
            return ~DWORD{0};
        }
        const DWORD result = CopyFileToClipboard(path);
        // Closed by the call: nobody has it open any more.
        EXPECT_EQ(::GetOpenClipboardWindow(), nullptr);
        return result;
    }

    HWND owner_ = nullptr;
    testing::TempFolder folder_;
};

struct ClipboardCase {
    const char* Name;
    // A std::string, since the bytes of UTF-16 text contain nulls.
    std::string Bytes;
    std::u16string Text;
};

class CopyFileToClipboardTest : public ClipboardTest,
                                public ::testing::WithParamInterface<ClipboardCase> {};

TEST_P(CopyFileToClipboardTest, PutsTheFileTextWithItsByteOrderMark) {
    const std::u16string path = folder_.WriteFile(u"export.txt", GetParam().Bytes);
    EXPECT_EQ(CopyToClipboard(path), 0u);
    EXPECT_EQ(ClipboardText(), GetParam().Text);
}

// The odd case has 5 bytes: FF FE, 41 00 and a lone 42, so two characters remain. Its literal is
// split because \xFE followed directly by A would be read as one longer hex escape.
INSTANTIATE_TEST_SUITE_P(Files, CopyFileToClipboardTest,
                         ::testing::Values(ClipboardCase{"WithByteOrderMark", "\xFF\xFEH\0i\0"s,
                                                         u"\uFEFFHi"},
                                           // A stray last byte is not a character.
                                           ClipboardCase{"OddLength",
                                                         "\xFF\xFE"
                                                         "A\0B"s,
                                                         u"\uFEFFA"},
                                           ClipboardCase{"Empty", "", u""}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ClipboardTest, MissingFileGivesErrorTwoAndLeavesTheClipboardEmpty) {
    PutText(u"old");
    EXPECT_EQ(CopyToClipboard(folder_.PathOf(u"missing.txt")), DWORD{ERROR_FILE_NOT_FOUND});
    EXPECT_EQ(ClipboardText(), u"<none>");
}

}  // namespace
}  // namespace uledger
