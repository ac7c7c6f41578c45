#include "platform/library.h"

#include <gtest/gtest.h>

namespace uledger {
namespace {

TEST(SystemLibraryOnLinux, LoadsSharedLibrariesByFileNameOnly) {
    SystemLibrary libc;
    ASSERT_TRUE(libc.Load(u"libc.so.6"));
    int (*getPid)() = nullptr;
    EXPECT_TRUE(libc.Bind("getpid", getPid));
    EXPECT_NE(getPid, nullptr);
    EXPECT_EQ(libc.Find("no_such_entry_point"), nullptr);

    // A path would load whatever file it names; the Windows libraries are
    // not there, so their readers use the builtin engines.
    for (const std::u16string_view name : {u"/lib/x86_64-linux-gnu/libc.so.6", u"./libc.so.6", u"",
                                           u"wevtapi.dll", u"libno-such-library.so.0"}) {
        SystemLibrary library;
        EXPECT_FALSE(library.Load(name));
        EXPECT_FALSE(library.IsLoaded());
        EXPECT_EQ(library.Find("getpid"), nullptr);
    }
}

}  // namespace
}  // namespace uledger
