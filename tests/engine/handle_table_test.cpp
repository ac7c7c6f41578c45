/*
 * Exercises HandleTable as a store that gives out opaque void* handles and answers Find with a
 * pointer to the stored object, or null when the handle is not live. Each test builds its own
 * table and drives Add, Find and Remove in turn, checking that a stale or made-up handle reaches
 * no object.
 */
#include "engine/handle_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace uledger {
namespace {

// Slots are reused: a handle closed earlier must not name the object that
// now lives in its slot, and closing releases the object at once.
TEST(HandleTable, AClosedHandleNeverNamesTheNextObjectOfItsSlot) {
    HandleTable<std::shared_ptr<int>> table;
    const auto first = std::make_shared<int>(1);
    void* const firstHandle = table.Add(first);
    ASSERT_NE(firstHandle, nullptr);
    ASSERT_NE(table.Find(firstHandle), nullptr);
    EXPECT_EQ(**table.Find(firstHandle), 1);
    // One reference is the test's own, the other the copy in the table; Find returns a pointer and
    // adds none.
    EXPECT_EQ(first.use_count(), 2);

    EXPECT_TRUE(table.Remove(firstHandle));
    EXPECT_EQ(first.use_count(), 1);
    EXPECT_FALSE(table.Remove(firstHandle));

    void* const secondHandle = table.Add(std::make_shared<int>(2));
    ASSERT_NE(secondHandle, nullptr);
    EXPECT_NE(secondHandle, firstHandle);
    EXPECT_EQ(table.Find(firstHandle), nullptr);
    EXPECT_FALSE(table.Remove(firstHandle));
    // The stale Remove just before must not have taken the new object with it.
    ASSERT_NE(table.Find(secondHandle), nullptr);
    EXPECT_EQ(**table.Find(secondHandle), 2);
}

TEST(HandleTable, ObjectsStayInPlaceWhileOthersComeAndGo) {
    HandleTable<int> table;
    void* const kept = table.Add(7);
    const int* const place = table.Find(kept);
    std::vector<void*> others;
    for (int k = 0; k < 1000; ++k) {
        others.push_back(table.Add(k));
    }
    for (void* handle : others) {
        EXPECT_TRUE(table.Remove(handle));
    }
    // A pointer from Find is held across other Adds and Removes, so growing to 1001 objects must
    // not move this one.
    EXPECT_EQ(table.Find(kept), place);
    EXPECT_EQ(*place, 7);
}

TEST(HandleTable, ValuesThatWereNeverGivenNameNothing) {
    HandleTable<int> table;
    void* const handle = table.Add(1);
    const auto value = reinterpret_cast<std::uintptr_t>(handle);
    for (const std::uintptr_t other :
         {std::uintptr_t{0}, value + 1, value ^ (std::uintptr_t{1} << 40), ~std::uintptr_t{0}}) {
        EXPECT_EQ(table.Find(reinterpret_cast<void*>(other)), nullptr) << other;
        EXPECT_FALSE(table.Remove(reinterpret_cast<void*>(other))) << other;
    }
    EXPECT_NE(table.Find(handle), nullptr);
}

}  // namespace
}  // namespace uledger
