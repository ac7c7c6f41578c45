/*
 * Checks the built-in replacement for the classic event log functions, called through its function
 * table as a program would call the system's. Tests write logs with known records to a temporary
 * folder, open them as backup logs, and compare the decoded read buffers with the records that
 * went in. A handle carries its own read position, so the order of reads within a test matters and
 * each result depends on the reads before it. Failures are reported in two steps, a zero or null
 * result and then the last error code, so the helpers clear that code before a call and fetch it
 * right after.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "evt_writer.h"
#include "engine/advapi_functions.h"
#include "engine/windows_errors.h"
#include "platform/files.h"
#include "temp_folder.h"
#include "util/bytes.h"

namespace uledger {
namespace {

using testing::EvtOptions;
using testing::EvtRecord;
using testing::MakeEvt;
using testing::SampleEvtRecords;
using testing::TempFolder;

constexpr std::uint32_t kForwards = kEventLogSequentialRead | kEventLogForwardsRead;
// The largest buffer a read accepts; one byte more is refused as an invalid parameter, as a test
// below checks.
constexpr std::uint32_t kLargestRead = 0x7FFFF;

const AdvapiFunctions& Api() {
    return BuiltinAdvapiFunctions();
}

// The result of one ReadEventLog call.
struct Read {
    int Result = 0;
    std::uint32_t Error = 0;
    // Both counts start at a value the tests do not expect, so a call that fails to set them is
    // noticed.
    std::uint32_t BytesRead = 0xDEAD;
    std::uint32_t MinBytesNeeded = 0xDEAD;
    std::vector<std::uint8_t> Bytes;
};

// Makes one call and keeps all it reports. A size of 0 passes a null buffer, the way a caller asks
// how much room the next record needs. The read moves the handle's position when it succeeds, so
// calling this twice gives different records.
Read ReadOnce(EventLogHandle log, std::uint32_t size, std::uint32_t flags = kForwards) {
    Read read;
    read.Bytes.assign(size, 0xCC);
    SetLastErrorCode(0);
    read.Result = Api().ReadEventLog(log, flags, 0, size == 0 ? nullptr : read.Bytes.data(), size,
                                     &read.BytesRead, &read.MinBytesNeeded);
    // Fetched before anything else can change the code, and kept as 0 on success, where a last
    // error has no meaning.
    read.Error = read.Result ? 0 : LastErrorCode();
    // Cut to the bytes the call says it wrote, so the 0xCC filling is not decoded as a record;
    // after a failure nothing is left.
    read.Bytes.resize(read.Result ? read.BytesRead : 0);
    return read;
}

// The records of a read buffer, each Length bytes.
std::vector<EvtRecord> Records(std::span<const std::uint8_t> bytes) {
    std::vector<EvtRecord> records;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::uint32_t length = ReadU32(bytes, at);
        // A length of 0 would keep the loop at the same place for ever, and a length past the end
        // would make subspan undefined, so both stop the walk. The records decoded so far are
        // still returned, with the failure noted.
        if (length == 0 || !RangeFits(bytes.size(), at, length)) {
            ADD_FAILURE() << "record at " << at << " overruns the buffer";
            break;
        }
        const auto record = testing::DecodeEvtRecord(bytes.subspan(at, length));
        EXPECT_TRUE(record.has_value()) << "record at " << at;
        if (record) {
            records.push_back(*record);
        }
        at += length;
    }
    return records;
}

// Reads on from the handle's present position, not from the start of the log, until a call fails.
// The end of the log is the only failure accepted; with any other the test fails but the records
// so far are returned.
std::vector<EvtRecord> ReadAllRecords(EventLogHandle log, std::uint32_t size = kLargestRead) {
    std::vector<EvtRecord> records;
    // The bound ends the test if the reads keep succeeding without reaching the end, for example
    // by giving no bytes each time.
    for (int guard = 0; guard < 100000; ++guard) {
        const Read read = ReadOnce(log, size);
        if (!read.Result) {
            EXPECT_EQ(read.Error, kErrorHandleEof);
            return records;
        }
        const auto more = Records(read.Bytes);
        records.insert(records.end(), more.begin(), more.end());
    }
    ADD_FAILURE() << "the reads do not end";
    return records;
}

// The caller owns the handle and closes it with CloseEventLog. A null result is returned as it is,
// so tests assert on it before reading.
EventLogHandle OpenBackup(const std::u16string& path, std::uint32_t* error = nullptr) {
    SetLastErrorCode(0);
    const EventLogHandle log = Api().OpenBackupEventLog(nullptr, path.c_str());
    if (error != nullptr) {
        *error = LastErrorCode();
    }
    return log;
}

// Encodes the record again with the writer that made the log, so the sizes in the tests follow the
// sample data instead of being fixed numbers.
std::uint32_t LengthOf(const EvtRecord& record) {
    return static_cast<std::uint32_t>(testing::MakeEvtRecord(record).size());
}

TEST(BuiltinAdvapi, ReadFillsTheBufferWithWholeRecordsAndKeepsOneThatDoesNotFit) {
    const std::vector<EvtRecord> records = SampleEvtRecords(4);
    const TempFolder folder;
    const std::u16string path = folder.WriteFile(u"a.evt", MakeEvt(records).Bytes);
    const EventLogHandle log = OpenBackup(path);
    ASSERT_NE(log, nullptr);
    const std::uint32_t first = LengthOf(records[0]);
    const std::uint32_t second = LengthOf(records[1]);
    const std::uint32_t third = LengthOf(records[2]);

    // Exactly two records fit.
    Read read = ReadOnce(log, first + second);
    ASSERT_EQ(read.Result, 1);
    EXPECT_EQ(read.BytesRead, first + second);
    EXPECT_EQ(Records(read.Bytes), std::vector<EvtRecord>(records.begin(), records.begin() + 2));

    // The third does not fit: nothing is read, and its size is given.
    for (const std::uint32_t size : {third - 4, 0u}) {
        // Neither size may move the position: the same third record is reported twice here and is
        // then read whole below.
        read = ReadOnce(log, size);
        EXPECT_EQ(read.Result, 0);
        EXPECT_EQ(read.Error, kErrorInsufficientBuffer);
        EXPECT_EQ(read.BytesRead, 0u);
        EXPECT_EQ(read.MinBytesNeeded, third);
    }

    // With room for one and a half, the third comes alone.
    read = ReadOnce(log, third + LengthOf(records[3]) - 4);
    ASSERT_EQ(read.Result, 1);
    EXPECT_EQ(Records(read.Bytes), std::vector<EvtRecord>{records[2]});
    // The fourth record, for which the last buffer was 4 bytes too small, is not lost: the next
    // read begins with it.
    EXPECT_EQ(Records(ReadOnce(log, kLargestRead).Bytes), std::vector<EvtRecord>{records[3]});

    // The end, again and again.
    for (int i = 0; i < 2; ++i) {
        // Reaching the end does not close or rewind the handle, so a second read at the end gives
        // the same answer.
        read = ReadOnce(log, kLargestRead);
        EXPECT_EQ(read.Result, 0);
        EXPECT_EQ(read.Error, kErrorHandleEof);
        EXPECT_EQ(read.BytesRead, 0u);
    }
    EXPECT_EQ(Api().CloseEventLog(log), 1);
}

TEST(BuiltinAdvapi, WrappedLogReadsWholeInLargeAndSmallReads) {
    const std::vector<EvtRecord> records = SampleEvtRecords(60);
    EvtOptions options;
    options.MaxSize = 3000;
    const testing::EvtFile file = MakeEvt(records, options);
    // Makes sure the sample really has a record that runs over the end of the file and continues
    // near its start. Without one the test would pass without trying the case it is for.
    ASSERT_TRUE(file.SplitRecord.has_value());
    // FirstKept is the index of the oldest record that was not overwritten, so the expected list
    // runs from there to the newest, in the order written.
    const std::vector<EvtRecord> expected(
        records.begin() + static_cast<std::ptrdiff_t>(file.FirstKept), records.end());
    const TempFolder folder;
    const std::u16string path = folder.WriteFile(u"wrapped.evt", file.Bytes);
    // The large read can take the log in one call, while 700 bytes make the reader stop between
    // records and go on from a kept position. The result has to be the same.
    for (const std::uint32_t size : {kLargestRead, 700u}) {
        const EventLogHandle log = OpenBackup(path);
        ASSERT_NE(log, nullptr);
        EXPECT_EQ(ReadAllRecords(log, size), expected) << "reads of " << size;
        EXPECT_EQ(Api().CloseEventLog(log), 1);
    }
}

// A log without records is still a valid log: it opens, and only the read reports that there is
// nothing.
TEST(BuiltinAdvapi, EmptyLogEndsAtTheFirstRead) {
    const TempFolder folder;
    const EventLogHandle log = OpenBackup(folder.WriteFile(u"empty.evt", MakeEvt({}).Bytes));
    ASSERT_NE(log, nullptr);
    const Read read = ReadOnce(log, kLargestRead);
    EXPECT_EQ(read.Result, 0);
    EXPECT_EQ(read.Error, kErrorHandleEof);
    EXPECT_EQ(Api().CloseEventLog(log), 1);
}

TEST(BuiltinAdvapi, ReadsOtherThanSequentialForwardAreRefused) {
    const std::vector<EvtRecord> records = SampleEvtRecords(3);
    const TempFolder folder;
    const EventLogHandle log = OpenBackup(folder.WriteFile(u"a.evt", MakeEvt(records).Bytes));
    ASSERT_NE(log, nullptr);
    // The first four cases use a permitted size, so the flags alone cause the refusal; the last
    // uses the right flags, so the size alone does.
    struct Case {
        const char* Name;
        std::uint32_t Flags;
        std::uint32_t Size;
    } const cases[] = {
        {"seek forwards", kEventLogSeekRead | kEventLogForwardsRead, kLargestRead},
        {"sequential backwards", kEventLogSequentialRead | kEventLogBackwardsRead, kLargestRead},
        {"sequential without a direction", kEventLogSequentialRead, kLargestRead},
        {"no flags", 0, kLargestRead},
        {"buffer beyond 0x7FFFF bytes", kForwards, kLargestRead + 1},
    };
    for (const Case& c : cases) {
        const Read read = ReadOnce(log, c.Size, c.Flags);
        EXPECT_EQ(read.Result, 0) << c.Name;
        EXPECT_EQ(read.Error, kErrorInvalidParameter) << c.Name;
    }
    // Refused reads took nothing away.
    EXPECT_EQ(ReadAllRecords(log), records);
    EXPECT_EQ(Api().CloseEventLog(log), 1);
}

TEST(BuiltinAdvapi, HandlesAreIndependentAndCloseOnce) {
    const std::vector<EvtRecord> records = SampleEvtRecords(5);
    const TempFolder folder;
    const std::u16string path = folder.WriteFile(u"a.evt", MakeEvt(records).Bytes);
    const EventLogHandle one = OpenBackup(path);
    const EventLogHandle two = OpenBackup(path);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_NE(one, two);
    // Moves only the first handle. The second must still give all five records, and the first then
    // continues with the remaining four.
    EXPECT_EQ(Records(ReadOnce(one, LengthOf(records[0])).Bytes),
              std::vector<EvtRecord>{records[0]});
    EXPECT_EQ(ReadAllRecords(two), records);
    EXPECT_EQ(ReadAllRecords(one), std::vector<EvtRecord>(records.begin() + 1, records.end()));

    EXPECT_EQ(Api().CloseEventLog(one), 1);
    SetLastErrorCode(0);
    EXPECT_EQ(Api().CloseEventLog(one), 0);
    EXPECT_EQ(LastErrorCode(), kErrorInvalidHandle);
    // A closed handle is refused by reads as well as by a second close, with the same error, and
    // the other handle stays usable until its own close.
    const Read read = ReadOnce(one, kLargestRead);
    EXPECT_EQ(read.Result, 0);
    EXPECT_EQ(read.Error, kErrorInvalidHandle);
    SetLastErrorCode(0);
    EXPECT_EQ(Api().CloseEventLog(nullptr), 0);
    EXPECT_EQ(LastErrorCode(), kErrorInvalidHandle);
    EXPECT_EQ(Api().CloseEventLog(two), 1);
}

TEST(BuiltinAdvapi, LiveAndRemoteLogsDoNotOpen) {
    struct Case {
        const char16_t* Server;
        std::uint32_t Error;
    } const cases[] = {
        {nullptr, 1722},  // RPC_S_SERVER_UNAVAILABLE: no service on this computer
        {u"", 1722},
        {u"\\\\SERVER", kErrorBadNetPath},
        {u"server", kErrorBadNetPath},
    };
    // No name and an empty name both mean this computer and give the same error; a named server
    // gives another, with or without the leading backslashes.
    for (const Case& c : cases) {
        SetLastErrorCode(0);
        EXPECT_EQ(Api().OpenEventLog(c.Server, u"System"), nullptr);
        EXPECT_EQ(LastErrorCode(), c.Error);
    }
}

TEST(BuiltinAdvapi, BackupLogsThatDoNotOpenSayWhy) {
    const TempFolder folder;
    const std::u16string log = folder.WriteFile(u"a.evt", MakeEvt(SampleEvtRecords(1)).Bytes);
    // The remote case names a log that opens locally, so its error can come only from the server
    // name. The last two cases show that the content decides, not the extension: four bytes of the
    // signature are not recognised as a log, while all eight are, and the file then fails as
    // damaged. The length 8 is given because the signature ends in a zero byte, which a plain
    // string literal would drop.
    struct Case {
        const char* Name;
        const char16_t* Server;
        // Owns its text, so the pointer from c_str() stays valid in the loop after the temporary
        // paths are gone.
        std::u16string Path;
        std::uint32_t Error;
    } const cases[] = {
        {"remote", u"\\\\SERVER", log, kErrorBadNetPath},
        {"missing file", nullptr, folder.PathOf(u"missing.evt"), kErrorFileNotFound},
        {"empty path", nullptr, u"", kErrorFileNotFound},
        {"folder", nullptr, folder.MakeFolder(u"logs.evt"), 5},  // ERROR_ACCESS_DENIED
        {"empty file", nullptr, folder.WriteFile(u"empty.evt", ""), 1500},
        {"not a log", nullptr, folder.WriteFile(u"text.evt", "not an event log at all, no"), 1500},
        {"shorter than a signature", nullptr, folder.WriteFile(u"short.evtx", "ElfF"), 1500},
        {"only an .evtx signature", nullptr,
         folder.WriteFile(u"signature.evtx", std::string("ElfFile\0", 8)),
         1392},  // ERROR_FILE_CORRUPT, as the engine says of a file with no header
    };
    for (const Case& c : cases) {
        SetLastErrorCode(0);
        EXPECT_EQ(Api().OpenBackupEventLog(c.Server, c.Path.c_str()), nullptr) << c.Name;
        EXPECT_EQ(LastErrorCode(), c.Error) << c.Name;
    }
    SetLastErrorCode(0);
    // A null path is a wrong argument, unlike the empty path above, which counts as a file that is
    // not there.
    EXPECT_EQ(Api().OpenBackupEventLog(nullptr, nullptr), nullptr);
    EXPECT_EQ(LastErrorCode(), kErrorInvalidParameter);

    // An empty server name is the local computer.
    SetLastErrorCode(0);
    const EventLogHandle opened = Api().OpenBackupEventLog(u"", log.c_str());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(Api().CloseEventLog(opened), 1);
}

// The number of records a progress reads against: the header's for an .evt
// file (a wrapped log holds only what it kept), the chunks' for an .evtx one.
TEST(BuiltinAdvapi, NumberOfRecordsIsWhatTheLogHolds) {
    const std::vector<EvtRecord> records = SampleEvtRecords(60);
    EvtOptions wrap;
    // Small enough that the 60 records do not all fit. The expected count is therefore what is
    // left from FirstKept on, not the number written.
    wrap.MaxSize = 3000;
    const testing::EvtFile wrapped = MakeEvt(records, wrap);
    const TempFolder folder;
    const struct {
        std::u16string Path;
        std::uint32_t Count;
    } logs[] = {
        {folder.WriteFile(u"plain.evt", MakeEvt(SampleEvtRecords(4)).Bytes), 4},
        {folder.WriteFile(u"empty.evt", MakeEvt({}).Bytes), 0},
        {folder.WriteFile(u"wrapped.evt", wrapped.Bytes),
         static_cast<std::uint32_t>(records.size() - wrapped.FirstKept)},
        {testing::SharedTestDataPath(u"system.evtx"), 1881},
    };
    for (const auto& log : logs) {
        // The path is empty when the shared test data is absent; that entry is passed over and the
        // generated logs are still checked.
        if (log.Path.empty()) {
            continue;
        }
        const EventLogHandle handle = OpenBackup(log.Path);
        ASSERT_NE(handle, nullptr);
        std::uint32_t count = 0xDEAD;
        EXPECT_EQ(Api().GetNumberOfEventLogRecords(handle, &count), 1);
        EXPECT_EQ(count, log.Count);
        // The count was taken before any read, so this compares what the log announces with what
        // reading it to the end gives.
        EXPECT_EQ(ReadAllRecords(handle).size(), log.Count);
        EXPECT_EQ(Api().CloseEventLog(handle), 1);
        EXPECT_EQ(Api().GetNumberOfEventLogRecords(handle, &count), 0);
        EXPECT_EQ(LastErrorCode(), kErrorInvalidHandle);
    }
}

TEST(BuiltinAdvapi, EvtxFileIsReadInClassicForm) {
    const std::u16string path = testing::SharedTestDataPath(u"system.evtx");
    if (path.empty()) {
        GTEST_SKIP() << "the real Windows logs are not here";
    }
    const EventLogHandle log = OpenBackup(path);
    ASSERT_NE(log, nullptr);
    const Read read = ReadOnce(log, kLargestRead);
    ASSERT_EQ(read.Result, 1);
    // Decoding goes through the same classic record reader as for .evt files, so a record in
    // another layout would fail here. One buffer is enough for that; the whole log is read in the
    // count test.
    const auto records = Records(read.Bytes);
    ASSERT_FALSE(records.empty());
    EXPECT_FALSE(records[0].SourceName.empty());
    EXPECT_EQ(Api().CloseEventLog(log), 1);
}

}  // namespace
}  // namespace uledger
