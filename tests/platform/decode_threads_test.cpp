/*
 * Feeds settings and core counts to DecodeThreadCountFor as plain arguments, so the cases depend
 * on neither the environment nor the machine.
 */
#include "platform/decode_threads.h"

#include <gtest/gtest.h>

namespace uledger {
namespace {

// A valid setting overrides both the cores and the cap of eight: "16" on 4 cores gives 16. Without
// one, 15 cores give 8, and 0 cores still give 1.
TEST(DecodeThreads, TheVariableGivesTheCountAndElseTheCoresUpToEight) {
    const struct Case {
        const char* Setting;  // null: not set
        std::size_t Cores;
        std::size_t Expected;
    } cases[] = {
        {nullptr, 2, 2},
        {nullptr, 15, 8},
        {nullptr, 0, 1},
        {nullptr, 1, 1},
        {"1", 15, 1},
        {"3", 2, 3},
        {"64", 2, 64},
        {"16", 4, 16},
        // Not a count from 1 to 64: as if not set.
        {"0", 4, 4},
        {"65", 4, 4},
        {"", 4, 4},
        {"-2", 4, 4},
        {"2x", 4, 4},
        {" 2", 4, 4},
        {"0002", 4, 4},
        {"99999999999999999999", 4, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeThreadCountFor(c.Setting, c.Cores), c.Expected)
            << (c.Setting ? c.Setting : "(not set)") << ", " << c.Cores << " cores";
    }
}

}  // namespace
}  // namespace uledger
