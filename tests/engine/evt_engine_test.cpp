/*
 * Builds classic event logs in memory with MakeEvt, overwrites or cuts chosen bytes, and checks
 * which records the engine gives back and in what order. ReadBytes opens the bytes and passes the
 * source to ReadAll, which drains and decodes it. MakeEvt also reports where it put things
 * (Offsets, FirstKept, SplitRecord, EofOffset), and the tests derive from these both the place to
 * overwrite and the records to expect. Some tests compare whole records, others only record
 * numbers, where the question is which records come and not what they hold.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "evt_writer.h"
#include "engine/evt/evt_log.h"
#include "temp_folder.h"
#include "util/bytes.h"

namespace uledger {
namespace {

using testing::EvtDamage;
using testing::EvtFile;
using testing::EvtOptions;
using testing::EvtRecord;
using testing::MakeEvt;
using testing::SampleEvtRecords;

// Decoded records of a source, each checked to be a whole, sound record.
std::vector<EvtRecord> ReadAll(ClassicRecordSource& source) {
    std::vector<EvtRecord> records;
    // The bound turns a source that goes round the log for ever into a test failure instead of a
    // hang.
    for (int guard = 0; guard < 100000; ++guard) {
        const std::span<const std::uint8_t> bytes = source.NextRecord();
        if (bytes.empty()) {
            // The end stays the end.
            EXPECT_TRUE(source.NextRecord().empty());
            return records;
        }
        // A record that does not decode is reported and left out, and reading goes on, so one bad
        // record does not hide what follows it.
        const auto record = testing::DecodeEvtRecord(bytes);
        EXPECT_TRUE(record.has_value()) << "record " << records.size() << " does not decode";
        if (record) {
            records.push_back(*record);
        }
    }
    ADD_FAILURE() << "the records do not end";
    return records;
}

std::vector<EvtRecord> ReadBytes(std::span<const std::uint8_t> bytes) {
    const auto source = OpenEvtBytes(bytes);
    // ASSERT_NE cannot be used in a function that returns a value, so a null source is reported
    // here and then answered with an empty list.
    EXPECT_NE(source, nullptr) << "the log does not open";
    return source ? ReadAll(*source) : std::vector<EvtRecord>();
}

std::vector<std::uint32_t> Numbers(const std::vector<EvtRecord>& records) {
    std::vector<std::uint32_t> numbers;
    for (const EvtRecord& record : records) {
        numbers.push_back(record.RecordNumber);
    }
    return numbers;
}

// Takes its list by value, so the caller's list keeps all its records. The index must be below the
// size. Later records move down by one, which matters when calls are nested.
std::vector<EvtRecord> Without(std::vector<EvtRecord> records, std::size_t index) {
    records.erase(records.begin() + static_cast<std::ptrdiff_t>(index));
    return records;
}

std::vector<EvtRecord> From(const std::vector<EvtRecord>& records, std::size_t first) {
    return std::vector<EvtRecord>(records.begin() + static_cast<std::ptrdiff_t>(first),
                                  records.end());
}

// Writes the value with its lowest byte first, the byte order of the log: 0x34 becomes 34 00 00
// 00. A wrong offset throws from at() instead of writing past the end.
void PutU32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        bytes.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// Gets the length by encoding the record, so tests can name places counted from its end, such as
// the closing Length in the last four bytes.
std::uint32_t LengthOf(const EvtRecord& record) {
    return static_cast<std::uint32_t>(testing::MakeEvtRecord(record).size());
}

// A log of 40 records in MaxSize bytes: the oldest have made room, and the
// record at the end of the file goes on after the header.
constexpr std::uint32_t kWrappedSize = 2400;

// ---------------------------------------------------------------------------
// Layouts

TEST(EvtEngine, PlainLogGivesEveryRecordIntactInLogOrder) {
    std::vector<EvtRecord> records = SampleEvtRecords(12, 500);
    // A SID that reaches the closing Length, with no strings and no data.
    EvtRecord sidOnly;
    sidOnly.RecordNumber = 512;
    sidOnly.UserSid = testing::MakeSid(5, {18});
    records.push_back(sidOnly);

    const EvtFile exact = MakeEvt(records);
    EXPECT_EQ(ReadBytes(exact.Bytes), records);

    // A file larger than its records, zeros after the end-of-file record.
    EvtOptions padded;
    padded.MaxSize = 65536;
    EXPECT_EQ(ReadBytes(MakeEvt(records, padded).Bytes), records);

    // From a file.
    const testing::TempFolder folder;
    const std::u16string path = folder.WriteFile(u"SysEvent.Evt", exact.Bytes);
    const auto source = OpenEvtFile(path);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(ReadAll(*source), records);
}

TEST(EvtEngine, EmptyLogGivesNothing) {
    EvtOptions padded;
    padded.MaxSize = 4096;
    for (const EvtFile& file : {MakeEvt({}), MakeEvt({}, padded)}) {
        EXPECT_TRUE(ReadBytes(file.Bytes).empty());
    }
    // A header and nothing after it.
    const std::vector<std::uint8_t> empty = MakeEvt({}).Bytes;
    // The cut also removes the end-of-file record. The log must still open, since ReadBytes
    // reports a null source as a failure.
    EXPECT_TRUE(ReadBytes(std::span(empty).first(kEvtHeaderSize)).empty());
}

TEST(EvtEngine, WrappedLogStartsAtTheOldestAndJoinsTheSplitRecord) {
    const std::vector<EvtRecord> records = SampleEvtRecords(40);
    // Every 4-byte step of the file size moves the split by 4 bytes: through
    // the Length, the fixed part, the names, the strings and the closing Length.
    std::size_t splits = 0;
    // The sizes run from 2400 to 2996, 150 in all. Not each of them has to split a record, because
    // a record may also end where the file does; the count after the loop demands more than 100
    // splits.
    for (std::uint32_t size = kWrappedSize; size < kWrappedSize + 600; size += 4) {
        EvtOptions options;
        options.MaxSize = size;
        const EvtFile file = MakeEvt(records, options);
        ASSERT_GT(file.FirstKept, 0u) << "size " << size << " did not wrap";
        splits += file.SplitRecord.has_value() ? 1 : 0;
        EXPECT_EQ(Numbers(ReadBytes(file.Bytes)), Numbers(From(records, file.FirstKept)))
            << "size " << size;
    }
    EXPECT_GT(splits, 100u);

    // The loop compares numbers only. This one size is compared in full, so a record joined from
    // its two parts in the wrong way fails here even if its number is right.
    EvtOptions options;
    options.MaxSize = kWrappedSize;
    const EvtFile file = MakeEvt(records, options);
    ASSERT_TRUE(file.SplitRecord.has_value());
    EXPECT_EQ(ReadBytes(file.Bytes), From(records, file.FirstKept));
}

TEST(EvtEngine, DirtyHeaderIsReadFromTheEndOfFileRecord) {
    const std::vector<EvtRecord> records = SampleEvtRecords(40);
    for (const std::uint32_t maxSize : {0u, kWrappedSize}) {
        for (const std::size_t after : {0u, 1u, 10u, 25u, 39u}) {
            EvtOptions options;
            options.MaxSize = maxSize;
            options.StaleHeaderAfter = after;
            const EvtFile file = MakeEvt(records, options);
            // Without the dirty flag the engine would have no reason to distrust the header, and
            // the case would not test the search for the end-of-file record.
            ASSERT_EQ(ReadU32(file.Bytes, kEvtHeaderFlags) & kEvtHeaderDirty, kEvtHeaderDirty);
            EXPECT_EQ(Numbers(ReadBytes(file.Bytes)), Numbers(From(records, file.FirstKept)))
                << "size " << maxSize << ", header written after " << after;
        }
    }
    // The fixture shows the fault: a stale start that no longer holds the
    // oldest record, and a stale end before the real one.
    EvtOptions options;
    options.MaxSize = kWrappedSize;
    options.StaleHeaderAfter = 10;
    const EvtFile file = MakeEvt(records, options);
    EXPECT_NE(ReadU32(file.Bytes, kEvtHeaderStartOffset), file.Offsets[file.FirstKept]);
    EXPECT_NE(ReadU32(file.Bytes, kEvtHeaderEndOffset), file.EofOffset);
}

TEST(EvtEngine, WithoutAnEndOfFileRecordTheRecordsAreFollowedToTheirEnd) {
    const std::vector<EvtRecord> records = SampleEvtRecords(8);
    struct Case {
        const char* Name;
        std::uint32_t MaxSize;
        std::optional<std::size_t> StaleHeaderAfter;
    } const cases[] = {
        {"clean header, nothing after", 0, std::nullopt},
        {"dirty header, nothing after", 0, 3},
        {"dirty header, zeros after", 8192, 3},
        {"dirty header from before the first record", 8192, 0},
    };
    for (const Case& c : cases) {
        EvtOptions options;
        options.MaxSize = c.MaxSize;
        options.StaleHeaderAfter = c.StaleHeaderAfter;
        EvtFile file = MakeEvt(records, options);
        // Only these four bytes change, so the rest of the end-of-file record stays in place
        // behind the newest record. The reader must not take this remainder for a record. In the
        // last case the header dates from before the first record, and still all eight must come.
        PutU32(file.Bytes, file.EofOffset + 8, 0);  // the second marker
        EXPECT_EQ(ReadBytes(file.Bytes), records) << c.Name;
    }

    // A wrapped log: after the newest record lies what is left of records
    // that made room, then the oldest, where the records began.
    const std::vector<EvtRecord> many = SampleEvtRecords(40);
    // A hundred sizes shift the newest record against the old bytes behind it, so the reader has
    // to find the oldest record again from many different starting points.
    for (std::uint32_t size = kWrappedSize; size < kWrappedSize + 400; size += 4) {
        EvtOptions options;
        options.MaxSize = size;
        EvtFile file = MakeEvt(many, options);
        PutU32(file.Bytes, file.EofOffset + 8, 0);
        EXPECT_EQ(Numbers(ReadBytes(file.Bytes)), Numbers(From(many, file.FirstKept)))
            << "size " << size;
    }
}

TEST(EvtEngine, HeaderOffsetsOutsideTheDataAreaFallBackToTheEndOfFileRecord) {
    const std::vector<EvtRecord> records = SampleEvtRecords(40);
    EvtOptions options;
    options.MaxSize = kWrappedSize;
    const EvtFile wrapped = MakeEvt(records, options);
    struct Case {
        std::uint32_t Start, End;
    } const cases[] = {
        {0, 0},
        {0xFFFFFFF0, 0xFFFFFFF0},
        {0x31, 0x33},
        {kWrappedSize, kWrappedSize + 4},
    };
    // The pairs are, in order: inside the header, so large that adding a length overflows 32 bits,
    // behind the 48-byte header but not on a multiple of 4, and at or past the end of the file.
    // The header flags stay as MakeEvt wrote them, so the offsets alone must make the engine look
    // elsewhere.
    for (const Case& c : cases) {
        EvtFile file = wrapped;
        PutU32(file.Bytes, kEvtHeaderStartOffset, c.Start);
        PutU32(file.Bytes, kEvtHeaderEndOffset, c.End);
        EXPECT_EQ(Numbers(ReadBytes(file.Bytes)), Numbers(From(records, file.FirstKept)))
            << std::hex << c.Start << " " << c.End;
    }
}

// ---------------------------------------------------------------------------
// Damage

TEST(EvtEngine, RecordWithWrongFramingIsSkipped) {
    const std::vector<EvtRecord> records = SampleEvtRecords(40);
    EvtOptions wrappedOptions;
    wrappedOptions.MaxSize = kWrappedSize;
    // This undamaged log supplies the indexes for the cases below. They hold for the damaged logs
    // only as long as damage leaves the layout as it is.
    const EvtFile wrapped = MakeEvt(records, wrappedOptions);
    ASSERT_TRUE(wrapped.SplitRecord.has_value());
    const std::size_t split = *wrapped.SplitRecord;

    struct Case {
        std::uint32_t MaxSize;
        std::size_t Index;
    } const cases[] = {
        {0, 0},                             // first
        {0, 17},                            // middle
        {0, 39},                            // newest, before the end-of-file record
        {kWrappedSize, wrapped.FirstKept},  // oldest of a wrapped log
        {kWrappedSize, split},              // split at the end of the file
        {kWrappedSize, split + 1},          // first after the header
    };
    for (const EvtDamage damage :
         {EvtDamage::Length, EvtDamage::Signature, EvtDamage::ClosingLength}) {
        for (const Case& c : cases) {
            EvtOptions options;
            options.MaxSize = c.MaxSize;
            options.Damage = {{c.Index, damage}};
            const EvtFile file = MakeEvt(records, options);
            // FirstKept still fits after the removal, because no case removes a record before it.
            // If the oldest itself goes, say index 20, the former record 21 moves to 20 and
            // becomes the first one expected.
            const auto expected = From(Without(records, c.Index), file.FirstKept);
            EXPECT_EQ(Numbers(ReadBytes(file.Bytes)), Numbers(expected))
                << "damage " << static_cast<int>(damage) << " on record " << c.Index << ", size "
                << c.MaxSize;
        }
    }

    // Two damaged records side by side.
    EvtOptions options;
    options.Damage = {{5, EvtDamage::ClosingLength}, {6, EvtDamage::Length}};
    // The higher index goes first. Removing 5 first would move record 6 to index 5, and the second
    // removal would then take record 7.
    EXPECT_EQ(Numbers(ReadBytes(MakeEvt(records, options).Bytes)),
              Numbers(Without(Without(records, 6), 5)));
}

TEST(EvtEngine, RecordWhoseOffsetsLeaveItIsSkippedWhole) {
    std::vector<EvtRecord> records = SampleEvtRecords(5);
    records[2].Strings = {u"first", u"second"};
    records[2].UserSid = testing::MakeSid(5, {18});
    records[2].Data = {1, 2, 3, 4};
    // The cases need this length for values that point exactly at or just before the record's end.
    // The strings, SID and data are set above so that each of these fields describes something
    // real before it is spoiled.
    const std::uint32_t length = LengthOf(records[2]);
    struct Case {
        const char* Name;
        std::size_t Field;
        std::uint32_t Value;
    } const cases[] = {
        {"strings beyond the record", 36, length},
        {"strings at an odd offset", 36, 59},
        {"more strings than there are", 26, 0x00000005},  // NumStrings, EventCategory 0
        {"SID beyond the record", 40, length},
        {"SID ending in the closing Length", 44, length - 12},
        {"data beyond the record", 48, 0xFFFFFFF0},
        {"data offset beyond the record", 52, 0x7FFFFFFF},
    };
    for (const Case& c : cases) {
        EvtFile file = MakeEvt(records);
        // Length, signature and closing Length stay correct, so the reader can step over the
        // record and must reject it for its contents. The SID takes 12 bytes, so at length - 12 it
        // ends at length and covers the closing Length. A data length of 0xFFFFFFF0 added to an
        // offset of 200 wraps to 184 in 32 bits, which would look as if it lay inside.
        PutU32(file.Bytes, file.Offsets[2] + c.Field, c.Value);
        EXPECT_EQ(ReadBytes(file.Bytes), Without(records, 2)) << c.Name;
    }

    // Names without a terminator before the closing Length.
    EvtFile file = MakeEvt(records);
    // The fill starts behind the 56-byte fixed part and runs for length - 60 bytes, so it stops at
    // length - 4 and the closing Length survives.
    std::memset(file.Bytes.data() + file.Offsets[2] + 56, 'A', length - 60);
    EXPECT_EQ(ReadBytes(file.Bytes), Without(records, 2)) << "unterminated names";
}

TEST(EvtEngine, RecordLargerThanAReadCanTakeIsSkipped) {
    std::vector<EvtRecord> records = SampleEvtRecords(3);
    // The data alone has the maximum record length, so the fixed part and the names take the whole
    // record over it. Its neighbours must still come.
    records[1].Data.assign(kEvtMaxRecordLength, 0x5A);
    EXPECT_EQ(ReadBytes(MakeEvt(records).Bytes), Without(records, 1));
}

TEST(EvtEngine, TruncatedLogGivesWhatLiesBeforeTheCut) {
    const std::vector<EvtRecord> records = SampleEvtRecords(8);
    const EvtFile whole = MakeEvt(records);
    // Indexes count from 0, so five records lie before this offset. The cuts at +2, +30 and two
    // bytes before the record's end fall in its Length, its fixed part and its closing Length, and
    // none of them may let the record through.
    const std::uint32_t fifth = whole.Offsets[5];
    struct Case {
        std::size_t Cut;
        std::size_t Expected;  // records before the cut
    } const cases[] = {
        {kEvtHeaderSize, 0},  {kEvtHeaderSize + 4, 0},   {fifth, 5},
        {fifth + 2, 5},       {fifth + 30, 5},           {fifth + LengthOf(records[5]) - 2, 5},
        {whole.EofOffset, 8}, {whole.EofOffset + 20, 8},
    };
    for (const Case& c : cases) {
        EvtOptions options;
        options.TruncateAt = c.Cut;
        const std::vector<EvtRecord> read = ReadBytes(MakeEvt(records, options).Bytes);
        EXPECT_EQ(read,
                  std::vector<EvtRecord>(records.begin(),
                                         records.begin() + static_cast<std::ptrdiff_t>(c.Expected)))
            << "cut at " << c.Cut;
    }
}

TEST(EvtEngine, TruncatedWrappedLogStillGivesTheNewestRecords) {
    const std::vector<EvtRecord> records = SampleEvtRecords(40);
    EvtOptions options;
    options.MaxSize = kWrappedSize;
    const EvtFile whole = MakeEvt(records, options);
    ASSERT_TRUE(whole.SplitRecord.has_value());
    const std::size_t oldest = whole.FirstKept;
    // Cuts among the oldest records, after the end-of-file record.
    for (std::size_t cut = whole.Offsets[oldest] + 8; cut < kWrappedSize - 8; cut += 52) {
        options.TruncateAt = cut;
        std::vector<std::uint32_t> expected;
        for (std::size_t i = oldest; i < records.size(); ++i) {
            // Offsets are those of the uncut file. The newest records lie just behind the header
            // and pass, while the oldest ones near the end drop out one after another as the cut
            // moves down. The split record is ruled out by name: its head runs to the end of the
            // file, and each cut here takes at least part of that. Expected numbers stay in log
            // order, with surviving old records first.
            const bool beforeCut = whole.Offsets[i] + LengthOf(records[i]) <= cut;
            if (i != *whole.SplitRecord && beforeCut) {
                expected.push_back(records[i].RecordNumber);
            }
        }
        EXPECT_EQ(Numbers(ReadBytes(MakeEvt(records, options).Bytes)), expected)
            << "cut at " << cut;
    }
}

TEST(EvtEngine, FileThatIsNotAClassicLogDoesNotOpen) {
    const std::vector<std::uint8_t> log = MakeEvt(SampleEvtRecords(2)).Bytes;
    const auto changed = [&](std::size_t offset, std::uint32_t value) {
        std::vector<std::uint8_t> bytes = log;
        PutU32(bytes, offset, value);
        return bytes;
    };
    // The explicit length keeps the zero byte that a plain C string would lose. Together with the
    // 4088 zeros this makes 4096 bytes, so the file is not turned down for being short.
    const std::string evtx = std::string("ElfFile\0", 8) + std::string(4088, '\0');
    // At 61 characters this is longer than the 48-byte header, so its contents and not its size
    // must keep it from opening. The "header cut" case below tests the size, with 47 bytes.
    const std::string text = "This is not an event log, just some text that is long enough.";
    struct Case {
        const char* Name;
        std::vector<std::uint8_t> Bytes;
    } const cases[] = {
        {"empty", {}},
        {"header cut", std::vector<std::uint8_t>(log.begin(), log.begin() + 47)},
        {"HeaderSize", changed(0, 0x34)},
        {"signature", changed(4, 0x654C664D)},
        {"major version", changed(8, 2)},
        {"minor version", changed(12, 0)},
        {"an EVTX file", std::vector<std::uint8_t>(evtx.begin(), evtx.end())},
        {"text", std::vector<std::uint8_t>(text.begin(), text.end())},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OpenEvtBytes(c.Bytes), nullptr) << c.Name;
    }
}

TEST(EvtEngine, EveryRecordComesOnceEvenWhenNothingEndsTheCircle) {
    // No end-of-file record and no gap: the records fill the whole data area
    // and the newest is followed by the oldest again.
    const std::vector<EvtRecord> records = SampleEvtRecords(6);
    std::vector<std::uint8_t> bytes = MakeEvt(records).Bytes;
    bytes.resize(bytes.size() - kEvtEofRecordSize);
    // The end now points at the first byte of the data area, where the oldest record also starts.
    // Equal offsets could as well mean an empty log, so the reader has to look at what lies there,
    // and has to stop by itself after one round.
    PutU32(bytes, kEvtHeaderEndOffset, kEvtHeaderSize);
    for (std::uint32_t flags : {0u, kEvtHeaderDirty | kEvtHeaderWrap}) {
        PutU32(bytes, kEvtHeaderFlags, flags);
        EXPECT_EQ(ReadBytes(bytes), records);
    }

    // One record that fills the data area, split at the end of the file.
    EvtRecord big = records[0];
    big.Data.assign(400, 7);
    std::vector<std::uint8_t> record = testing::MakeEvtRecord(big);
    // The file has room for the header and this record only. With a record of 600 bytes it would
    // be 648 long: the first 64 bytes go to 584, the other 536 to 48, and these end at 584, where
    // the record began.
    std::vector<std::uint8_t> circle(kEvtHeaderSize + record.size());
    // The header comes over as the loop above left it, with the dirty and wrap flags set. Its
    // start and end offsets belong to the six-record log and are replaced below.
    std::memcpy(circle.data(), bytes.data(), kEvtHeaderSize);
    const std::size_t head = 64;
    std::memcpy(circle.data() + circle.size() - head, record.data(), head);
    std::memcpy(circle.data() + kEvtHeaderSize, record.data() + head, record.size() - head);
    PutU32(circle, kEvtHeaderStartOffset, static_cast<std::uint32_t>(circle.size() - head));
    PutU32(circle, kEvtHeaderEndOffset, static_cast<std::uint32_t>(circle.size() - head));
    EXPECT_EQ(ReadBytes(circle), std::vector<EvtRecord>{big});
}

}  // namespace
}  // namespace uledger
