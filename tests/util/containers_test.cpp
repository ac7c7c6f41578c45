#include "util/containers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace uledger {
namespace {

TEST(GrowLinearTest, GrowsInWholeSteps) {
    struct Case {
        std::size_t capacity;
        std::size_t index;
        std::size_t step;
        std::size_t expected;
    };
    const Case cases[] = {
        {0, 0, 4, 4},       {4, 3, 4, 4},       {4, 4, 4, 8},       {4, 11, 4, 12},
        {4, 12, 4, 16},     {10, 9, 3, 10},     {10, 10, 3, 13},    {0, 5, 0, 6},
        {0, 299, 256, 512}, {0, 255, 256, 256}, {0, 256, 256, 512},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GrowLinear(c.capacity, c.index, c.step), c.expected)
            << c.capacity << " " << c.index << " " << c.step;
    }
}

TEST(GrowLinearTest, NeverWrapsAround) {
    constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
    // No capacity above index can be expressed: the result must not be a
    // small number that a caller would take for room.
    EXPECT_EQ(GrowLinear(0, kMax, 1), kMax);
    EXPECT_EQ(GrowLinear(0, kMax - 1, 256), kMax);
    EXPECT_EQ(GrowLinear(16, kMax - 8, 4096), kMax);
    EXPECT_EQ(GrowLinear(0, kMax - 1, 1), kMax);
}

TEST(GrowableArrayTest, GrowsInSteps) {
    GrowableArray<std::uint32_t> array(4);
    EXPECT_EQ(array.Count(), 0u);
    EXPECT_EQ(array.Capacity(), 0u);
    array.Append(10);
    EXPECT_EQ(array.Capacity(), 4u);
    for (std::uint32_t i = 1; i < 4; ++i) {
        array.Append(10 + i);
    }
    EXPECT_EQ(array.Capacity(), 4u);
    array.Append(14);
    EXPECT_EQ(array.Capacity(), 8u);
    ASSERT_EQ(array.Count(), 5u);
    for (std::uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(array[i], 10 + i);
    }
    EXPECT_EQ(array.Items().size(), 5u);
    array[2] = 99;
    EXPECT_EQ(array.Items()[2], 99u);

    array.Clear();
    EXPECT_EQ(array.Count(), 0u);
    EXPECT_EQ(array.Capacity(), 0u);
    array.Append(1);
    EXPECT_EQ(array.Capacity(), 4u);
}

// Large records over many growths: every record keeps its bytes when the
// block moves.
TEST(GrowableArrayTest, KeepsLargeRecordsAcrossManyGrowths) {
    struct Record {
        std::uint32_t Number;
        char Filler[2044];
    };
    GrowableArray<Record> array(32);
    constexpr std::uint32_t kCount = 3000;
    for (std::uint32_t i = 0; i < kCount; ++i) {
        Record record{};
        record.Number = i;
        record.Filler[i % sizeof record.Filler] = static_cast<char>(i);
        ASSERT_TRUE(array.Append(record));
    }
    EXPECT_EQ(array.Capacity(), 3008u);
    for (std::uint32_t i = 0; i < kCount; ++i) {
        ASSERT_EQ(array[i].Number, i);
        ASSERT_EQ(array[i].Filler[i % sizeof array[i].Filler], static_cast<char>(i));
    }
}

// Blocks of any size, grown a little and a lot, shrunk and moved: the bytes
// written so far stay, and a moved block grows on from its own size.
TEST(RecordBlockTest, KeepsItsBytesWhateverItsSize) {
    const auto fill = [](RecordBlock& block, std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            block.Data()[i] = static_cast<std::byte>(i * 7);
        }
    };
    const auto holds = [](const RecordBlock& block, std::size_t to) {
        for (std::size_t i = 0; i < to; ++i) {
            if (block.Data()[i] != static_cast<std::byte>(i * 7)) {
                return false;
            }
        }
        return true;
    };
    RecordBlock block;
    std::size_t size = 0;
    for (const std::size_t next : {std::size_t{100}, std::size_t{5000}, std::size_t{300'000},
                                   std::size_t{300'001}, std::size_t{3'000'000}}) {
        ASSERT_TRUE(block.Resize(next, 1));
        fill(block, size, next);
        size = next;
        ASSERT_TRUE(holds(block, size)) << size;
    }
    ASSERT_TRUE(block.Resize(400'000, 1));
    EXPECT_TRUE(holds(block, 400'000));
    RecordBlock moved(std::move(block));
    ASSERT_TRUE(moved.Resize(2'000'000, 1));
    fill(moved, 400'000, 2'000'000);
    EXPECT_TRUE(holds(moved, 2'000'000));
    block = std::move(moved);
    EXPECT_TRUE(holds(block, 2'000'000));
    block.Free();
    ASSERT_TRUE(block.Resize(1'000'000, 1));
    fill(block, 0, 1'000'000);
    EXPECT_TRUE(holds(block, 1'000'000));
}

// Records spread out in their own block: each keeps its bytes at its new
// place, with zeros around it, small blocks and large (grown by remapping,
// some records moving into pages of their own) alike; a widening that does
// not fit the records leaves the block as it was.
TEST(RecordBlockTest, WidenSpreadsTheRecordsWithZerosAroundThem) {
    struct Case {
        std::size_t Count, From, To, Offset;
    };
    for (const Case c : {Case{1, 8, 8, 0}, Case{3, 5, 12, 4}, Case{1000, 24, 40, 16},
                         Case{22'000, 1900, 1916, 16}, Case{700, 4096, 4100, 1}}) {
        SCOPED_TRACE(testing::Message() << c.Count << " of " << c.From << " to " << c.To);
        const auto byteOf = [&](std::size_t record, std::size_t i) {
            return static_cast<std::byte>(record * 31 + i * 7 + 1);
        };
        GrowableArray<std::byte> array(c.From * 64);
        std::vector<std::byte> record(c.From);
        for (std::size_t r = 0; r < c.Count; ++r) {
            for (std::size_t i = 0; i < c.From; ++i) {
                record[i] = byteOf(r, i);
            }
            ASSERT_TRUE(array.Append(std::span<const std::byte>(record)));
        }
        RecordBlock block = array.TakeBlock();
        EXPECT_EQ(array.Count(), 0u);
        ASSERT_TRUE(block.Widen(c.Count, c.From, c.To, c.Offset));
        std::size_t wrong = 0;
        for (std::size_t r = 0; r < c.Count; ++r) {
            const std::byte* place = block.Data() + r * c.To;
            for (std::size_t i = 0; i < c.To; ++i) {
                const bool inRecord = i >= c.Offset && i < c.Offset + c.From;
                wrong += place[i] != (inRecord ? byteOf(r, i - c.Offset) : std::byte{0});
            }
        }
        EXPECT_EQ(wrong, 0u);
    }

    GrowableArray<std::uint32_t> array(16);
    for (std::uint32_t i = 0; i < 10; ++i) {
        ASSERT_TRUE(array.Append(i));
    }
    RecordBlock block = array.TakeBlock();
    for (const Case c : {Case{10, 4, 6, 3}, Case{10, 4, 3, 0}, Case{17, 4, 8, 0}, Case{0, 4, 8, 0},
                         Case{10, 0, 8, 0}}) {
        EXPECT_FALSE(block.Widen(c.Count, c.From, c.To, c.Offset)) << c.Count << " " << c.To;
    }
    for (std::uint32_t i = 0; i < 10; ++i) {
        std::uint32_t value = 0;
        std::memcpy(&value, block.Data() + i * 4, 4);
        EXPECT_EQ(value, i);
    }
}

TEST(GrowableArrayTest, AppendsRunsInWholeSteps) {
    GrowableArray<std::uint8_t> array(8);
    const std::uint8_t run[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_TRUE(array.Append(std::span<const std::uint8_t>()));
    EXPECT_EQ(array.Capacity(), 0u);
    ASSERT_TRUE(array.Append(std::span<const std::uint8_t>(run, 10)));
    EXPECT_EQ(array.Capacity(), 16u);
    ASSERT_TRUE(array.Append(std::span<const std::uint8_t>(run, 6)));
    EXPECT_EQ(array.Capacity(), 16u);
    ASSERT_TRUE(array.Append(std::span<const std::uint8_t>(run, 1)));
    EXPECT_EQ(array.Capacity(), 24u);
    ASSERT_EQ(array.Count(), 17u);
    EXPECT_EQ(array[9], 10);
    EXPECT_EQ(array[15], 6);
    EXPECT_EQ(array[16], 1);
}

// A read straight into the array: only what was filled counts, the records
// before stay, and room that cannot be had leaves the array as it was.
TEST(GrowableArrayTest, CountsOnlyTheFilledPartOfItsRoom) {
    GrowableArray<std::uint8_t> array(8);
    ASSERT_TRUE(array.Append(std::uint8_t{7}));
    std::span<std::uint8_t> room = array.Room(12);
    ASSERT_EQ(room.size(), 12u);
    EXPECT_EQ(array.Capacity(), 16u);
    room[0] = 1;
    room[1] = 2;
    array.Extend(2);
    ASSERT_EQ(array.Count(), 3u);
    EXPECT_EQ(array[0], 7);
    EXPECT_EQ(array[2], 2);

    // Counting more than there is room for stops at the capacity.
    room = array.Room(4);
    ASSERT_EQ(room.size(), 4u);
    array.Extend(1000);
    EXPECT_EQ(array.Count(), array.Capacity());

    const std::size_t count = array.Count();
    EXPECT_TRUE(array.Room(0).empty());
    EXPECT_TRUE(array.Room(SIZE_MAX).empty());
    EXPECT_EQ(array.Count(), count);
    EXPECT_EQ(array[0], 7);
}

TEST(TextBufferTest, ReservesInSteps) {
    TextBuffer buffer(256);
    EXPECT_STREQ(reinterpret_cast<const char*>(buffer.GetText()), "");
    EXPECT_EQ(buffer.GetLength(), 0u);
    ASSERT_TRUE(buffer.Reserve(300));
    EXPECT_EQ(buffer.Capacity, 512u);
    EXPECT_EQ(buffer.GetLength(), 0u);
    EXPECT_EQ(buffer.GetText()[0], u'\0');
    // The terminator needs a slot: 511 fits, 512 does not.
    ASSERT_TRUE(buffer.Reserve(511));
    EXPECT_EQ(buffer.Capacity, 512u);
    ASSERT_TRUE(buffer.Reserve(512));
    EXPECT_EQ(buffer.Capacity, 768u);

    TextBuffer small(256);
    ASSERT_TRUE(small.Reserve(255));
    EXPECT_EQ(small.Capacity, 256u);
}

TEST(TextBufferTest, AssignAppendAndLength) {
    TextBuffer buffer(8);
    buffer.Append(u"abc");
    EXPECT_EQ(std::u16string_view(buffer.GetText()), u"abc");
    EXPECT_EQ(buffer.GetLength(), 3u);
    buffer.Append(u"defghij");  // 10 characters and a terminator: two more steps
    EXPECT_EQ(std::u16string_view(buffer.GetText()), u"abcdefghij");
    EXPECT_EQ(buffer.GetLength(), 10u);
    EXPECT_EQ(buffer.Capacity, 16u);
    buffer.Append(u"");
    EXPECT_EQ(buffer.GetLength(), 10u);

    buffer.Assign(u"xy");
    EXPECT_EQ(std::u16string_view(buffer.GetText()), u"xy");
    EXPECT_EQ(buffer.GetLength(), 2u);
    EXPECT_EQ(buffer.Capacity, 16u);  // kept

    // A length not known is counted up to the terminator.
    buffer.Data[1] = u'\0';
    buffer.LengthKnown = false;
    EXPECT_EQ(buffer.GetLength(), 1u);
    buffer.Append(u"z");
    EXPECT_EQ(std::u16string_view(buffer.GetText()), u"xz");

    buffer.Free();
    EXPECT_EQ(buffer.Capacity, 0u);
    EXPECT_EQ(buffer.GetLength(), 0u);
    EXPECT_EQ(std::u16string_view(buffer.GetText()), u"");
    buffer.Assign(u"");
    EXPECT_EQ(buffer.GetLength(), 0u);
    EXPECT_EQ(buffer.Capacity, 8u);
}

TEST(TextBufferTest, AbsurdReserveFails) {
    TextBuffer buffer(256);
    EXPECT_FALSE(buffer.Reserve(std::numeric_limits<std::size_t>::max()));
    EXPECT_EQ(buffer.Capacity, 0u);
    EXPECT_EQ(std::u16string_view(buffer.GetText()), u"");
}

TEST(CopyCharactersTest, CopiesEveryLengthExactly) {
    // Every length on both sides of each block size, at odd and even
    // places: the characters copied, nothing before or after them touched.
    for (std::size_t offset = 0; offset < 2; ++offset) {
        for (std::size_t count = 0; count <= 40; ++count) {
            std::u16string source(64, u'?');
            for (std::size_t i = 0; i < count; ++i) {
                source[offset + i] = static_cast<char16_t>(u'a' + i);
            }
            std::u16string target(64, u'#');
            CopyCharacters(target.data() + offset + 1, source.data() + offset, count);
            std::u16string expected(64, u'#');
            expected.replace(offset + 1, count, source, offset, count);
            EXPECT_EQ(target, expected) << offset << " " << count;
            // Within one text, a place on: what was there arrives whole.
            std::u16string shifted = source;
            CopyCharacters(shifted.data() + 1, shifted.data(), count);
            std::u16string moved = source;
            moved.replace(1, count, source, 0, count);
            EXPECT_EQ(shifted, moved) << "overlapping " << offset << " " << count;
        }
    }
}

TEST(StringListTest, AddGetAndClear) {
    StringList list;
    list.CharStep = 8;  // small steps, so that the pool grows several times
    list.StartStep = 2;
    EXPECT_EQ(list.Get(0), nullptr);
    EXPECT_EQ(list.View(0), u"");

    std::u16string expected[20];
    for (std::size_t i = 0; i < 20; ++i) {
        expected[i] = std::u16string(i % 7, static_cast<char16_t>(u'a' + i));
        EXPECT_EQ(list.Add(expected[i]), i);
    }
    ASSERT_EQ(list.Count, 20u);
    for (std::size_t i = 0; i < 20; ++i) {
        ASSERT_NE(list.Get(i), nullptr);
        EXPECT_EQ(std::u16string_view(list.Get(i)), expected[i]) << i;
        EXPECT_EQ(list.View(i), expected[i]) << i;
    }
    EXPECT_EQ(list.Get(20), nullptr);
    EXPECT_EQ(list.Get(std::numeric_limits<std::size_t>::max()), nullptr);

    list.Clear();
    EXPECT_EQ(list.Count, 0u);
    EXPECT_EQ(list.Get(0), nullptr);
    EXPECT_EQ(list.Add(u"again"), 0u);
    EXPECT_EQ(list.View(0), u"again");

    // The last text taken back makes room for the next one.
    EXPECT_EQ(list.Add(u"dropped"), 1u);
    list.RemoveLast();
    EXPECT_EQ(list.Count, 1u);
    EXPECT_EQ(list.Get(1), nullptr);

    // A text holding a NUL keeps its whole length in its view.
    const std::u16string withNul(u"a\0b", 3);
    EXPECT_EQ(list.Add(withNul), 1u);
    EXPECT_EQ(list.View(1), withNul);
    EXPECT_EQ(list.View(0), u"again");
}

TEST(StringListTest, EmptyKeepsTheStorage) {
    StringList list;
    list.CharStep = 8;
    list.StartStep = 2;
    for (const char16_t* text : {u"first", u"second", u"third"}) {
        list.Add(text);
    }
    const char16_t* pool = list.Pool.get();
    const std::size_t* starts = list.Starts.get();
    const std::size_t charCapacity = list.CharCapacity;
    const std::size_t startCapacity = list.StartCapacity;

    list.Empty();
    EXPECT_EQ(list.Count, 0u);
    EXPECT_EQ(list.CharCount, 0u);
    EXPECT_EQ(list.Get(0), nullptr);
    EXPECT_EQ(list.View(0), u"");

    // The next texts go into the same blocks, from their start.
    EXPECT_EQ(list.Add(u"x"), 0u);
    EXPECT_EQ(list.Add(u"yz"), 1u);
    EXPECT_EQ(list.View(0), u"x");
    EXPECT_EQ(list.View(1), u"yz");
    EXPECT_EQ(list.Get(2), nullptr);
    EXPECT_EQ(list.Pool.get(), pool);
    EXPECT_EQ(list.Starts.get(), starts);
    EXPECT_EQ(list.CharCapacity, charCapacity);
    EXPECT_EQ(list.StartCapacity, startCapacity);
    EXPECT_EQ(list.Get(0), pool);
}

TEST(ByteBufferTest, EnsureGrowsUntilSizeExceedsN) {
    ByteBuffer buffer(16);
    ASSERT_TRUE(buffer.Ensure(0));
    EXPECT_EQ(buffer.Size, 16u);
    for (std::uint8_t i = 0; i < 16; ++i) {
        buffer.Data[i] = static_cast<std::uint8_t>(i + 1);
    }
    ASSERT_TRUE(buffer.Ensure(15));
    EXPECT_EQ(buffer.Size, 16u);  // already above n
    ASSERT_TRUE(buffer.Ensure(16));
    EXPECT_EQ(buffer.Size, 32u);
    ASSERT_TRUE(buffer.Ensure(70));
    EXPECT_EQ(buffer.Size, 80u);
    for (std::uint8_t i = 0; i < 16; ++i) {
        EXPECT_EQ(buffer.Data[i], i + 1);
    }

    ASSERT_TRUE(buffer.Allocate(5));
    EXPECT_EQ(buffer.Size, 5u);
    ASSERT_TRUE(buffer.Ensure(5));
    EXPECT_EQ(buffer.Size, 21u);

    buffer.Free();
    EXPECT_EQ(buffer.Size, 0u);
    EXPECT_EQ(buffer.Data, nullptr);
}

TEST(ByteBufferTest, AbsurdEnsureFails) {
    ByteBuffer buffer(4096);
    ASSERT_TRUE(buffer.Ensure(10));
    EXPECT_FALSE(buffer.Ensure(std::numeric_limits<std::size_t>::max()));
    EXPECT_FALSE(buffer.Ensure(std::numeric_limits<std::size_t>::max() - 4096));
    EXPECT_EQ(buffer.Size, 4096u);
}

// Records released at the front of a large array give their memory back
// (Linux: its whole pages are no longer resident) and the others stay.
}  // namespace
}  // namespace uledger
