// The classic engine against evtexport (libevt-utils), an independent reader
// of .evt files: both must list the same records with the same fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "evt_writer.h"
#include "engine/advapi_functions.h"
#include "engine/evt/evt_log.h"
#include "temp_folder.h"
#include "util/bytes.h"
#include "util/filetime.h"
#include "util/utf.h"

namespace uledger {
namespace {

using testing::EvtOptions;
using testing::EvtRecord;
using testing::MakeEvt;
using testing::SampleEvtRecords;

#ifndef _WIN32

// A record as evtexport prints it, or as we would print ours.
struct Listed {
    std::uint32_t Number = 0;
    // Times, SID and names are kept as text because evtexport prints them so. AsListed must
    // therefore produce the same spelling, or equal records would compare as different.
    std::string Created, Written;
    std::uint32_t Type = 0;
    std::string Sid, Computer, Source;
    std::uint32_t Category = 0;
    std::uint32_t EventId = 0;
    std::vector<std::string> Strings;

    bool operator==(const Listed&) const = default;
};

// GoogleTest finds this by argument-dependent lookup when a comparison fails, so it has to stay in
// the namespace of Listed.
void PrintTo(const Listed& record, std::ostream* out) {
    *out << "#" << record.Number << " " << record.Source << " " << record.EventId << " type "
         << record.Type << " " << record.Created << " / " << record.Written << " on "
         << record.Computer << " sid " << record.Sid << " category " << record.Category;
    for (const std::string& text : record.Strings) {
        *out << " [" << text << "]";
    }
}

// Looks for the separator only behind the first tab, because a key such as "String: 1" has a colon
// of its own. The first match counts, so a value that contains ": " stays whole. A line without a
// tab or separator gives an empty string.
std::string ValueAfter(const std::string& line) {
    const std::size_t colon = line.find(": ", line.find('\t'));
    return colon == std::string::npos ? std::string() : line.substr(colon + 2);
}

// Reading stops at the first character that is not a digit, so a closing bracket after the number
// does no harm. A start at or past the end gives 0.
std::uint32_t NumberIn(const std::string& text, std::size_t from = 0) {
    return from < text.size()
               ? static_cast<std::uint32_t>(std::strtoull(text.c_str() + from, nullptr, 10))
               : 0;
}

// The records evtexport lists, in its order; nullopt when it cannot run.
std::optional<std::vector<Listed>> RunEvtexport(const std::u16string& path) {
    const std::string command = "evtexport '" + ToUtf8(path) + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return std::nullopt;
    }
    std::string output;
    char chunk[65536];
    // The output is collected whole before it is parsed, since a line may lie across two chunks.
    // Reading to the end before pclose also keeps evtexport from writing into a closed pipe.
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) {
        output.append(chunk, got);
    }
    // A shell that cannot find the command also ends with a nonzero status. That gives nullopt,
    // which is different from the empty list of a log without records.
    if (::pclose(pipe) != 0) {
        return std::nullopt;
    }

    std::vector<Listed> records;
    bool inString = false;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        // A last line without a line break is still taken. The start then moves past the end of
        // the output and the loop stops.
        if (end == std::string::npos) {
            end = output.size();
        }
        const std::string line = output.substr(start, end - start);
        start = end + 1;
        const std::string key = line.substr(0, line.find('\t'));
        // A field line has a tab with text in front of it. Other lines are either the continuation
        // of a string or of no interest.
        const bool isField = line.find('\t') != std::string::npos && !key.empty();
        if (key == "Event number") {
            records.emplace_back();
            records.back().Number = NumberIn(ValueAfter(line));
            inString = false;
            continue;
        }
        // Lines before the first event number belong to no record, and back() on an empty list
        // would be undefined.
        if (records.empty()) {
            continue;
        }
        Listed& record = records.back();
        if (!isField) {
            // A string's next line (its line break was printed as it is).
            if (inString && !line.empty()) {
                record.Strings.back().append("\n").append(line);
            }
            continue;
        }
        const std::string value = ValueAfter(line);
        // Set anew on each field line, so the next field ends a string and later loose lines are
        // not added to it.
        inString = key.rfind("String: ", 0) == 0;
        if (inString) {
            record.Strings.push_back(value);
        } else if (key == "Creation time") {
            record.Created = value;
        } else if (key == "Written time") {
            record.Written = value;
        } else if (key == "Event type") {
            // The number stands in the last brackets: for "x (4)" rfind gives 2 and reading starts
            // at 3. Without a bracket npos + 1 wraps to 0 and the value is read from its start.
            record.Type = NumberIn(value, value.rfind('(') + 1);
        } else if (key == "User security identifier") {
            record.Sid = value;
        } else if (key == "Computer name") {
            record.Computer = value;
        } else if (key == "Source name") {
            record.Source = value;
        } else if (key == "Event category") {
            record.Category = NumberIn(value);
        } else if (key == "Event identifier") {
            record.EventId = NumberIn(value, value.rfind('(') + 1);
        }
    }
    return records;
}

// "Mar 13, 2011 07:06:40 UTC"
std::string TimeText(std::uint32_t seconds) {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    SystemTime fields;
    // The "?" cannot equal a printed time, so a time that does not convert shows up as a
    // difference. The example above the function is 1300000000 seconds.
    if (!FileTimeToSystemTime(UnixSecondsToFileTime(seconds), fields)) {
        return "?";
    }
    char text[64];
    std::snprintf(text, sizeof text, "%s %02u, %u %02u:%02u:%02u UTC", kMonths[fields.Month - 1],
                  fields.Day, fields.Year, fields.Hour, fields.Minute, fields.Second);
    return text;
}

// Byte 0 is the revision, byte 1 the count of sub-authorities, and bytes 2 to 7 the authority with
// its highest byte first. The sub-authorities follow with their lowest byte first, so 01 01 00 00
// 00 00 00 05 12 00 00 00 gives S-1-5-18. Fewer than 8 bytes give an empty text.
std::string SidText(const std::vector<std::uint8_t>& sid) {
    if (sid.size() < 8) {
        return {};
    }
    std::uint64_t authority = 0;
    for (std::size_t i = 2; i < 8; ++i) {
        authority = (authority << 8) | sid[i];
    }
    std::string text = "S-";
    text.append(std::to_string(sid[0])).append("-").append(std::to_string(authority));
    // The loop stops at the count or at the end of the bytes, whichever comes first.
    for (std::size_t at = 8; at + 4 <= sid.size() && (at - 8) / 4 < sid[1]; at += 4) {
        text.append("-").append(std::to_string(ReadU32(sid, at)));
    }
    return text;
}

// Record data is not carried over, because Listed has no field for it; the comparison says nothing
// about it.
Listed AsListed(const EvtRecord& record) {
    Listed listed;
    listed.Number = record.RecordNumber;
    listed.Created = TimeText(record.TimeGenerated);
    listed.Written = TimeText(record.TimeWritten);
    listed.Type = record.EventType;
    listed.Sid = SidText(record.UserSid);
    listed.Computer = ToUtf8(record.ComputerName);
    listed.Source = ToUtf8(record.SourceName);
    listed.Category = record.Category;
    listed.EventId = record.EventId;
    for (const std::u16string& text : record.Strings) {
        listed.Strings.push_back(ToUtf8(text));
    }
    return listed;
}

// Our records of a file, read through the builtin service in 0x7FFFF-byte reads.
std::vector<Listed> ReadOurs(const std::u16string& path) {
    std::vector<Listed> records;
    const AdvapiFunctions& api = BuiltinAdvapiFunctions();
    const EventLogHandle log = api.OpenBackupEventLog(nullptr, path.c_str());
    EXPECT_NE(log, nullptr);
    if (log == nullptr) {
        return records;
    }
    std::vector<std::uint8_t> buffer(0x7FFFF);
    std::uint32_t bytesRead = 0;
    std::uint32_t needed = 0;
    // The loop ends at the first call that returns false, whether at the end of the log or on an
    // error. A read that fails early therefore shows as missing records in the comparison.
    while (api.ReadEventLog(log, kEventLogSequentialRead | kEventLogForwardsRead, 0, buffer.data(),
                            0x7FFFF, &bytesRead, &needed)) {
        for (std::size_t at = 0; at < bytesRead;) {
            const std::uint32_t length = ReadU32(buffer, at);
            // The length comes from the record itself, so it is limited to what was read. At 100
            // of 300 bytes, a claimed 5000 becomes 200.
            const auto record = testing::DecodeEvtRecord(
                std::span(buffer).subspan(at, std::min<std::size_t>(length, bytesRead - at)));
            // A length of 0 would leave the position where it is and repeat the same record for
            // ever.
            if (length == 0 || !record) {
                ADD_FAILURE() << "record at " << at << " does not decode";
                break;
            }
            records.push_back(AsListed(*record));
            at += length;
        }
    }
    api.CloseEventLog(log);
    return records;
}

#endif

class EvtOracle : public ::testing::Test {
  protected:
    void SetUp() override {
#ifdef _WIN32
        GTEST_SKIP() << "evtexport runs on Linux";
#else
        // A skip in SetUp keeps the test body from running, so the tests can rely on evtexport
        // being there.
        if (std::system("evtexport -V > /dev/null 2>&1") != 0) {
            GTEST_SKIP() << "evtexport (libevt-utils) is not installed";
        }
#endif
    }

    void ExpectSameAsEvtexport(const std::vector<std::uint8_t>& bytes, std::size_t expected) {
#ifndef _WIN32
        const std::u16string path = folder_.WriteFile(u"log.evt", bytes);
        const auto theirs = RunEvtexport(path);
        ASSERT_TRUE(theirs.has_value()) << "evtexport failed";
        // Checks evtexport against the count known from the fixture. Without this, two readers
        // that miss the same records would still agree. A failed assertion above leaves only this
        // helper, and the calling test goes on with its next log.
        EXPECT_EQ(theirs->size(), expected);
        EXPECT_EQ(ReadOurs(path), *theirs);
#else
        (void)bytes;
        (void)expected;
#endif
    }

    testing::TempFolder folder_;
};

TEST_F(EvtOracle, PlainLogListsTheSameRecords) {
    ExpectSameAsEvtexport(MakeEvt(SampleEvtRecords(30, 1000)).Bytes, 30);
}

TEST_F(EvtOracle, WrappedLogWithASplitRecordListsTheSameRecords) {
    const std::vector<EvtRecord> records = SampleEvtRecords(80, 7000);
    for (const std::uint32_t size : {4000u, 4096u, 5004u}) {
        EvtOptions options;
        options.MaxSize = size;
        const testing::EvtFile file = MakeEvt(records, options);
        ASSERT_TRUE(file.SplitRecord.has_value()) << "size " << size;
        ExpectSameAsEvtexport(file.Bytes, records.size() - file.FirstKept);
    }
}

TEST_F(EvtOracle, DirtyLogListsTheSameRecords) {
    const std::vector<EvtRecord> records = SampleEvtRecords(80, 7000);
    // Stale headers that evtexport reads through. It reads across the end of
    // the file only when the header's wrap flag says so, and for some stale
    // starts (after 0 or 60 records here) it stops at the end of the file; the
    // engine follows the end-of-file record there too (see its own tests).
    for (const std::size_t after : {30u, 79u}) {
        EvtOptions options;
        options.MaxSize = 4000;
        options.StaleHeaderAfter = after;
        const testing::EvtFile file = MakeEvt(records, options);
        // Makes sure that the header really is out of date; with a correct end offset the case
        // would repeat the wrapped test.
        ASSERT_NE(ReadU32(file.Bytes, kEvtHeaderEndOffset), file.EofOffset);
        ExpectSameAsEvtexport(file.Bytes, records.size() - file.FirstKept);
    }
}

TEST_F(EvtOracle, RealSystemLogListsTheSameRecords) {
    const std::u16string path = testing::SharedTestDataPath(u"SysEvent.Evt");
    if (path.empty()) {
        GTEST_SKIP() << "the real Windows logs are not here";
    }
#ifndef _WIN32
    const auto theirs = RunEvtexport(path);
    ASSERT_TRUE(theirs.has_value()) << "evtexport failed";
    EXPECT_EQ(theirs->size(), 6063u);
    const std::vector<Listed> ours = ReadOurs(path);
    ASSERT_EQ(ours.size(), theirs->size());
    // Stops at the first difference and names its index, instead of printing two lists of 6063
    // records.
    for (std::size_t i = 0; i < ours.size(); ++i) {
        ASSERT_EQ(ours[i], (*theirs)[i]) << "record " << i;
    }
#endif
}

}  // namespace
}  // namespace uledger
