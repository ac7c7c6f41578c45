// Where the Linux program looks for its configuration and language files when
// none stands beside it.
#include <gtest/gtest.h>

#include <string>

#include "environment_scope.h"
#include "platform/files.h"
#include "temp_folder.h"
#include "util/utf.h"

namespace uledger {
namespace {

using testing::EnvironmentScope;
using testing::TempFolder;

// The order under test is the file beside the program, then XDG_CONFIG_HOME, then .config under
// HOME, and last the path beside the program again. Nothing is created under xdg or home, so those
// paths are returned although no file exists there.
TEST(CompanionOrUserFile, BesideTheProgramFirstThenTheUsersFolder) {
    TempFolder folder;
    const std::u16string program = folder.PathOf(u"uptimeledger");
    const std::string base = ToFileName(folder.Path());
    struct Case {
        const char* Name;
        bool Beside;
        const char* ConfigHome;  // nullptr: unset
        const char* Home;
        std::u16string Expected;
    };
    const std::u16string beside = folder.PathOf(u"uptimeledger.cfg");
    const std::u16string xdg = FromFileName(base + "/xdg/uptimeledger/uptimeledger.cfg");
    const std::u16string home = FromFileName(base + "/home/.config/uptimeledger/uptimeledger.cfg");
    // These strings must outlive the cases, which keep only their c_str() pointers.
    const std::string xdgFolder = base + "/xdg";
    const std::string homeFolder = base + "/home";
    const Case cases[] = {
        {"a file beside the program wins", true, xdgFolder.c_str(), homeFolder.c_str(), beside},
        {"XDG_CONFIG_HOME", false, xdgFolder.c_str(), homeFolder.c_str(), xdg},
        {"no XDG_CONFIG_HOME: ~/.config", false, nullptr, homeFolder.c_str(), home},
        {"a relative XDG_CONFIG_HOME is ignored", false, "relative", homeFolder.c_str(), home},
        {"neither: beside the program", false, nullptr, "relative", beside},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        if (test.Beside) {
            folder.WriteFile(u"uptimeledger.cfg", "[General]\r\n");
        }
        // The scope needs a value, so the unset case first sets an empty one and then removes the
        // variable. The removal has to come after the scope is made, or the scope would set it
        // again.
        EnvironmentScope configHome("XDG_CONFIG_HOME", test.ConfigHome ? test.ConfigHome : "");
        if (test.ConfigHome == nullptr) {
            ::unsetenv("XDG_CONFIG_HOME");
        }
        const EnvironmentScope homeScope("HOME", test.Home);
        EXPECT_EQ(CompanionOrUserFile(program, u".cfg", u"uptimeledger.cfg"), test.Expected);
        // Without this the file from the first case would win in all later ones. Where no file was
        // written the call fails, which does not matter.
        std::remove(ToFileName(beside).c_str());
    }
}

}  // namespace
}  // namespace uledger
