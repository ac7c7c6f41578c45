/*
 * Checks the text shown for a system error code and, outside Windows, the line ShowError writes.
 */
#include "platform/error_box.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/files.h"
#include "util/utf.h"

namespace uledger {
namespace {

TEST(ErrorBoxText, CodeAsSignedDecimalThenTheSystemsMessage) {
    EXPECT_EQ(ToUtf8(ErrorBoxText(5)), "Error 5: " + ToUtf8(ErrorText(5)));
    EXPECT_FALSE(ErrorText(5).empty());
    // The code printed as the C library's %d prints the 32-bit value.
    const std::string high = ToUtf8(ErrorBoxText(0x80070005));
    // 0x80070005 is 2147942405; less 2^32 that is -2147024891. Searching backwards from position 0
    // makes rfind a prefix test.
    EXPECT_EQ(high.rfind("Error -2147024891: ", 0), 0u) << high;
}

#ifndef _WIN32
TEST(ShowError, WritesOneLineToStandardErrorForTheLastErrorWhenGivenZero) {
    const std::string expected = "Error 13: " + ToUtf8(ErrorText(EACCES)) + "\n";
    ::testing::internal::CaptureStderr();
    SetLastErrorCode(EACCES);
    // Zero takes the code set just before, so no call that may change it belongs between.
    ShowError(0);
    ShowError(EACCES);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), expected + expected);
}
#endif

}  // namespace
}  // namespace uledger
