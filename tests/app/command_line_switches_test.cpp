/*
 * Checks that an argument the program does not know is found and that its message suggests a known
 * switch when one is close. One table runs each argument list through FindUnknownArgument and
 * UnknownArgumentMessage.
 */
#include "app/command_line_switches.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/utf.h"

namespace uledger {
namespace {

TEST(CommandLineSwitches, MistypedSwitchesAreNamedWithTheNearestKnownOne) {
    // What follows a switch that takes a value is not judged: "/mnt/logs" passes after
    // /ExternalFolder although it begins with a slash, while "logs" on its own is reported.
    // "/frobnicate" resembles no known switch, so its message ends without a suggestion.
    const struct Case {
        std::vector<std::u16string> Arguments;
        std::string Expected;  // empty: every argument is known
    } cases[] = {
        {{}, ""},
        {{u"/Source", u"3", u"/ExternalFolder", u"/mnt/logs", u"/stab", u"p.tsv"}, ""},
        {{u"/SOURCE", u"3", u"/externalfolder", u"/nosort", u"/sort", u"~Duration"}, ""},
        {{u"/nosaveload", u"/UseNewEventLogAPI", u"0", u"/sxml", u""}, ""},
        {{u"/ShowGridLines", u"1", u"/SaveFilterIndex", u"1", u"--help"}, ""},
        {{u"/RemoteComputer", u"pc", u"/MultiServers", u"a,b", u"/stext", u"-"}, ""},
        {{u"/stabb", u"f"}, "unknown switch /stabb (did you mean /stab?)"},
        {{u"/Sourc", u"3"}, "unknown switch /Sourc (did you mean /Source?)"},
        {{u"/Source", u"3", u"/ExternalFoldr", u"x"},
         "unknown switch /ExternalFoldr (did you mean /ExternalFolder?)"},
        {{u"/nosort", u"/frobnicate"}, "unknown switch /frobnicate"},
        {{u"logs"}, "unknown argument logs"},
        // A switch that takes a value at the end still knows it.
        {{u"/stab"}, ""},
    };
    for (const Case& c : cases) {
        const std::optional<UnknownArgument> unknown =
            FindUnknownArgument(ArgumentList(c.Arguments));
        // No unknown argument becomes an empty text, so both kinds of row compare alike.
        const std::string message = unknown ? ToUtf8(UnknownArgumentMessage(*unknown)) : "";
        EXPECT_EQ(message, c.Expected) << (c.Arguments.empty() ? "" : ToUtf8(c.Arguments[0]));
    }
}

}  // namespace
}  // namespace uledger
