// The system's folders and clock as the loader asks for them.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "platform/files.h"
#include "platform/local_time.h"
#include "util/filetime.h"
#include "util/text.h"
#include "util/utf.h"

namespace uledger {
namespace {

TEST(SystemFolders, SystemAndNativeSystemFolder) {
#ifdef _WIN32
    const std::u16string& system = SystemFolder();
    ASSERT_FALSE(system.empty());
    EXPECT_TRUE(FileExists(system)) << ToUtf8(system);
    // The system folder lies in the Windows folder.
    ASSERT_FALSE(WindowsFolder().empty());
    EXPECT_TRUE(EqualsNoCase(system.substr(0, WindowsFolder().size()), WindowsFolder()))
        << ToUtf8(system);
    if constexpr (sizeof(void*) == 8) {
        // A 64-bit program sees the system's own folder directly.
        EXPECT_EQ(ToUtf8(NativeSystemFolder()), ToUtf8(system));
    } else {
        EXPECT_TRUE(EqualsNoCase(NativeSystemFolder(), JoinPath(WindowsFolder(), u"Sysnative")) ||
                    NativeSystemFolder() == system);
    }
#else
    // Linux has neither.
    EXPECT_EQ(SystemFolder(), u"");
    EXPECT_EQ(NativeSystemFolder(), u"");
#endif
}

TEST(SystemClock, CurrentFileTimeIsNowInUtc) {
    const std::time_t before = std::time(nullptr);
    const FileTime now = CurrentFileTime();
    const std::time_t after = std::time(nullptr);
    ASSERT_TRUE(IsTimePresent(now));
    const std::int64_t seconds = FileTimeToUnixSeconds(now);
    // time() cuts to the whole second and reads a coarse clock that may lag
    // the precise one by a tick, so now lies within [before, after + 1].
    EXPECT_GE(seconds, static_cast<std::int64_t>(before));
    EXPECT_LE(seconds, static_cast<std::int64_t>(after) + 1);
}

}  // namespace
}  // namespace uledger
