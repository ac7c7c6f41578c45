// The builtin EVTX engine behind the newer event-log service's table (query,
// next, render, close) and behind the classic view of .evtx files, on files
// the fixture writer makes: error paths, damaged files, the EVENTLOGRECORD
// layout.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/advapi_functions.h"
#include "engine/classic_source.h"
#include "engine/evtx/evtx_classic_view.h"
#include "engine/wevt_functions.h"
#include "evtx_writer.h"
#include "platform/files.h"
#include "temp_folder.h"
#include "util/filetime.h"
#include "util/text.h"
#include "util/utf.h"

namespace uledger {
namespace {

using testing::EvtxEvent;
using testing::EvtxWriterOptions;
using testing::MakeEvtx;
using testing::TempFolder;

// Event n of a numbered file carries the time kBase plus n seconds, so the tests can work out the
// exact time each interface should give for it.
constexpr FileTime kBase = 0x01D5A57EC6F98000;  // 2019-11-28 00:00 UTC
// The path is a file, read oldest event first. The direction flag alone does not say what the path
// is: a query with just that flag fails as an invalid parameter.
constexpr std::uint32_t kFileQuery = kEvtQueryFilePath | kEvtQueryForwardDirection;
constexpr std::uint32_t kErrorFileCorrupt = 1392;
constexpr std::uint32_t kErrorAccessDenied = 5;

// The helpers and the tests call through this same table, so a handle one of them opens can be
// rendered or closed by another.
const WevtFunctions& Api() {
    return BuiltinWevtFunctions();
}

// Just the record number and the time depend on id. Number 3 gets the time kBase + 3 s, so a
// record read at the wrong place shows in either field. Tests that need another field change it on
// the returned copy.
EvtxEvent Numbered(std::uint64_t id) {
    EvtxEvent event;
    event.Provider = u"EventLog";
    event.EventId = 6005;
    event.Qualifiers = 32768;
    event.TimeCreated = kBase + id * kTicksPerSecond;
    event.EventRecordId = id;
    event.Computer = u"PC";
    return event;
}

// n events, at most perChunk in a chunk.
std::vector<std::uint8_t> NumberedFile(std::size_t n, std::size_t perChunk,
                                       EvtxWriterOptions options = {}) {
    // Numbers start at 1 and run without gaps, which lets the tests name the expected records by
    // their place in the file.
    std::vector<EvtxEvent> events;
    for (std::size_t i = 1; i <= n; ++i) {
        events.push_back(Numbered(i));
    }
    // perChunk replaces a limit set in options. The options are taken by value, so the caller's
    // own stay as they were.
    options.MaxRecordsPerChunk = perChunk;
    return MakeEvtx(events, options);
}

// The text between the first open and close of an element, or "-" without one.
std::u16string ElementText(std::u16string_view xml, std::u16string_view name) {
    // The open tag is sought without attributes, so <EventRecordID> is found but an element such
    // as <EventID Qualifiers='1'> gives "-".
    const std::u16string open = u"<" + std::u16string(name) + u">";
    const std::u16string close = u"</" + std::u16string(name) + u">";
    const std::size_t start = xml.find(open);
    const std::size_t end = xml.find(close);
    // The close tag is sought from the start of the text, so it can be missing or stand before the
    // open one. Both must be ruled out before the subtraction below, which would wrap around.
    if (start == std::u16string_view::npos || end == std::u16string_view::npos || end < start) {
        return u"-";
    }
    // With <A>7</A>, start is 0, end is 4 and the open tag is 3 long, which leaves 4 - 0 - 3 = 1
    // character.
    return std::u16string(xml.substr(start + open.size(), end - start - open.size()));
}

// Renders in two calls: the first, without a buffer, must fail and tell the size; the second fills
// a buffer of just that size. A failure becomes a text without tags, so ElementText then gives "-"
// and the comparison in the test fails.
std::u16string RenderXml(EvtHandle event) {
    std::uint32_t used = 0;
    std::uint32_t count = 0;
    // Success with no buffer counts as a failure here, since no text could have been written.
    if (Api().Render(nullptr, event, kEvtRenderEventXml, 0, nullptr, &used, &count) || used == 0) {
        return u"<failed>";
    }
    // Render counts bytes, and the buffer holds two-byte characters.
    std::vector<char16_t> buffer(used / 2);
    if (!Api().Render(nullptr, event, kEvtRenderEventXml, used, buffer.data(), &used, &count)) {
        return u"<failed>";
    }
    // Built from the pointer, so the text ends at its terminating zero, which the size includes.
    return std::u16string(buffer.data());
}

// The EventRecordIDs of every event a query of the file gives; "fail:N" when
// the query does not open.
std::vector<std::u16string> ReadIds(const std::u16string& path) {
    // A null pattern asks for all events, with no filter.
    const EvtHandle query = Api().Query(nullptr, path.c_str(), nullptr, kFileQuery);
    if (query == nullptr) {
        // The error code is given back as the one item of the list, so a caller compares a failed
        // open in the same way as a list of records.
        return {u"fail:" + WidenAscii(std::to_string(LastErrorCode()))};
    }
    std::vector<std::u16string> ids;
    EvtHandle event = nullptr;
    std::uint32_t returned = 0;
    // The loop ends at the first call that fails, whatever the reason. An error in the middle of a
    // file therefore shows as a list that is too short.
    while (Api().Next(query, 1, &event, 5000, 0, &returned)) {
        ids.push_back(ElementText(RenderXml(event), u"EventRecordID"));
        // Each event handle is the caller's to close, apart from the query's.
        Api().Close(event);
    }
    Api().Close(query);
    return ids;
}

// Turns numbers into the decimal texts ReadIds gives, so the two lists can be compared directly.
std::vector<std::u16string> Ids(std::initializer_list<int> ids) {
    std::vector<std::u16string> texts;
    for (const int id : ids) {
        texts.push_back(WidenAscii(std::to_string(id)));
    }
    return texts;
}

// A test that reads a file of numbered events through one query.
class NumberedQuery : public ::testing::Test {
  protected:
    // Writes n numbered events, at most perChunk to a chunk, and queries the
    // file (pattern: the query's text); null when the query does not open.
    EvtHandle QueryNumbered(std::size_t n, std::size_t perChunk,
                            const char16_t* pattern = nullptr) {
        // The file name is fixed, so a second call in one test would write over the first call's
        // file. The path stays in the fixture for as long as the test runs.
        path_ = folder_.WriteFile(u"s.evtx", NumberedFile(n, perChunk));
        return Api().Query(nullptr, path_.c_str(), pattern, kFileQuery);
    }

    TempFolder folder_;
    std::u16string path_;
};
using EvtxQuery = NumberedQuery;
using EvtxRender = NumberedQuery;
using EvtxClose = NumberedQuery;

// Each case is wrong in one way and must give a null handle with its own error code, since callers
// tell the failures apart by the code alone.
TEST_F(EvtxQuery, FailsWhereTheServiceFails) {
    TempFolder folder;
    const std::u16string events = folder.WriteFile(u"a.evtx", NumberedFile(1, 0));
    const std::u16string text = folder.WriteFile(u"b.evtx", "not an event log, only text\n");
    const std::u16string empty = folder.WriteFile(u"c.evtx", "");
    // The folder has the extension of a log, so the error must come from what stands at the path
    // and not from its name.
    const std::u16string sub = folder.MakeFolder(u"d.evtx");
    const std::u16string missing = folder.PathOf(u"missing.evtx");
    // Its address serves as a session handle that is not null; nothing else about it matters.
    int dummy = 0;
    struct Case {
        const char* What;
        EvtHandle Session;
        const char16_t* Path;
        std::uint32_t Flags;
        std::uint32_t Error;
    } const cases[] = {
        {"a session", &dummy, events.c_str(), kFileQuery, kErrorInvalidHandle},
        {"a channel", nullptr, u"System", kEvtQueryChannelPath | kEvtQueryForwardDirection,
         kErrorEvtChannelNotFound},
        {"a channel flag with a file", nullptr, events.c_str(), kEvtQueryChannelPath,
         kErrorEvtChannelNotFound},
        {"no path", nullptr, nullptr, kFileQuery, kErrorInvalidParameter},
        {"neither kind of path", nullptr, events.c_str(), kEvtQueryForwardDirection,
         kErrorInvalidParameter},
        {"a missing file", nullptr, missing.c_str(), kFileQuery, kErrorFileNotFound},
        {"a text file", nullptr, text.c_str(), kFileQuery, kErrorFileCorrupt},
        {"an empty file", nullptr, empty.c_str(), kFileQuery, kErrorFileCorrupt},
        {"a folder", nullptr, sub.c_str(), kFileQuery, kErrorAccessDenied},
    };
    for (const Case& c : cases) {
        // Cleared first, so that a code left by the case before cannot pass for this one's.
        SetLastErrorCode(0);
        EXPECT_EQ(Api().Query(c.Session, c.Path, nullptr, c.Flags), nullptr) << c.What;
        EXPECT_EQ(LastErrorCode(), c.Error) << c.What;
    }

    SetLastErrorCode(0);
    // A login to a named server must fail as an unreachable network path does, with no session
    // handle given.
    EvtRpcLoginRecord login{u"server", nullptr, nullptr, nullptr, 0};
    EXPECT_EQ(Api().OpenSession(kEvtRpcLogin, &login, 0, 0), nullptr);
    EXPECT_EQ(LastErrorCode(), kErrorBadNetPath);
}

// Five events at two a chunk make chunks of 2, 2 and 1, so the reading crosses two chunk borders
// and ends in a chunk that is not full.
TEST_F(EvtxQuery, GivesEveryEventOnceInFileOrderThenNoMoreItems) {
    const EvtHandle query = QueryNumbered(5, 2, u"*");
    ASSERT_NE(query, nullptr);
    std::vector<std::u16string> ids;
    EvtHandle event = nullptr;
    // A value no call here should give, so a count that Next failed to write would be seen.
    std::uint32_t returned = 7;
    while (Api().Next(query, 1, &event, 5000, 0, &returned)) {
        EXPECT_EQ(returned, 1u);
        ids.push_back(ElementText(RenderXml(event), u"EventRecordID"));
        EXPECT_EQ(Api().Close(event), 1);
    }
    EXPECT_EQ(ids, Ids({1, 2, 3, 4, 5}));
    // Asked twice, because the end must stay the end: a further call gives the same error and a
    // count of zero, and does not start the file again.
    for (int again = 0; again < 2; ++again) {
        SetLastErrorCode(0);
        returned = 7;
        EXPECT_EQ(Api().Next(query, 1, &event, 5000, 0, &returned), 0);
        EXPECT_EQ(returned, 0u);
        EXPECT_EQ(LastErrorCode(), kErrorNoMoreItems);
    }
    EXPECT_EQ(Api().Close(query), 1);
}

// The service may be called from several threads at once, as Windows' is:
// queries read side by side, each gets its own events.
TEST_F(EvtxQuery, QueriesOnSeveralThreadsEachGetTheirOwnEvents) {
    // A folder of the test's own, since it needs four files and not the fixture's single one.
    TempFolder folder;
    constexpr std::size_t kThreads = 4;
    std::vector<std::u16string> paths;
    std::vector<std::vector<std::u16string>> expected;
    for (std::size_t t = 0; t < kThreads; ++t) {
        // The files hold 40, 65, 90 and 115 events. At seven a chunk that is 6, 10, 13 and 17
        // chunks, so each query moves through many chunks, and events that leaked from one query
        // into another would change a list.
        const std::size_t count = 40 + 25 * t;
        paths.push_back(folder.WriteFile(u"s" + WidenAscii(std::to_string(t)) + u".evtx",
                                         NumberedFile(count, 7)));
        std::vector<std::u16string> ids;
        for (std::size_t id = 1; id <= count; ++id) {
            ids.push_back(WidenAscii(std::to_string(id)));
        }
        expected.push_back(std::move(ids));
    }
    // One int for each thread, so no two threads write the same memory and no lock is needed. A
    // vector<bool> would not do, as its elements can share a byte.
    std::vector<int> rightReads(kThreads, 0);
    {
        // The inner block ends the life of the threads, and a jthread joins when it is destroyed.
        // All counts are therefore final before they are compared below.
        std::vector<std::jthread> threads;
        for (std::size_t t = 0; t < kThreads; ++t) {
            // The index is captured by value because the loop changes it while the threads run.
            // What is captured by reference outlives the join.
            threads.emplace_back([&, t] {
                for (int round = 0; round < 25; ++round) {
                    // Each round opens, reads and closes its own query. A wrong list leaves the
                    // count below 25.
                    rightReads[t] += ReadIds(paths[t]) == expected[t] ? 1 : 0;
                }
            });
        }
    }
    EXPECT_EQ(rightReads, std::vector<int>(kThreads, 25));
}

// Five events asked for in threes come as 3 and then 2: a batch that is not full is still a
// success, and the call after it reports the end.
TEST_F(EvtxQuery, NextFillsUpToTheHandlesAskedFor) {
    const EvtHandle query = QueryNumbered(5, 0);
    ASSERT_NE(query, nullptr);
    EvtHandle events[3] = {};
    std::uint32_t returned = 0;
    std::vector<std::uint32_t> counts;
    std::vector<std::u16string> ids;
    while (Api().Next(query, 3, events, 5000, 0, &returned)) {
        counts.push_back(returned);
        // Just the first returned handles belong to this batch. In the second batch of two,
        // events[2] is not one of them and must not be used.
        for (std::uint32_t i = 0; i < returned; ++i) {
            ids.push_back(ElementText(RenderXml(events[i]), u"EventRecordID"));
            Api().Close(events[i]);
        }
    }
    EXPECT_EQ(counts, (std::vector<std::uint32_t>{3, 2}));
    EXPECT_EQ(ids, Ids({1, 2, 3, 4, 5}));

    SetLastErrorCode(0);
    // The query is already at its end here, yet asking for no handles is an invalid parameter and
    // not the end of the items.
    EXPECT_EQ(Api().Next(query, 0, events, 5000, 0, &returned), 0);
    EXPECT_EQ(LastErrorCode(), kErrorInvalidParameter);
    Api().Close(query);
}

// Covers the three sizes that matter: no buffer, one character too few, and an exact fit. The two
// refusals must both tell the same size, so that a caller can retry with it.
TEST_F(EvtxRender, TellsTheSizeThenFillsTheBuffer) {
    const EvtHandle query = QueryNumbered(1, 0);
    ASSERT_NE(query, nullptr);
    EvtHandle event = nullptr;
    std::uint32_t returned = 0;
    ASSERT_TRUE(Api().Next(query, 1, &event, 5000, 0, &returned));

    std::uint32_t used = 0;
    // Starts at 9 so that the zero expected after the last call must have been written by Render.
    std::uint32_t count = 9;
    SetLastErrorCode(0);
    EXPECT_EQ(Api().Render(nullptr, event, kEvtRenderEventXml, 0, nullptr, &used, &count), 0);
    EXPECT_EQ(LastErrorCode(), kErrorInsufficientBuffer);
    // Two bytes would be the terminating zero alone, so the size must be larger, and it must be
    // even as it counts two-byte characters.
    ASSERT_GT(used, 2u);
    ASSERT_EQ(used % 2, 0u);
    const std::uint32_t needed = used;

    // Filled with '#', so the zero found at the end later is one that Render wrote and not what
    // the vector started with.
    std::vector<char16_t> buffer(needed / 2, u'#');
    SetLastErrorCode(0);
    // Reset, so the size compared after the short buffer comes from that call and not from the one
    // before.
    used = 0;
    EXPECT_EQ(
        Api().Render(nullptr, event, kEvtRenderEventXml, needed - 2, buffer.data(), &used, &count),
        0);
    EXPECT_EQ(LastErrorCode(), kErrorInsufficientBuffer);
    EXPECT_EQ(used, needed);

    EXPECT_EQ(
        Api().Render(nullptr, event, kEvtRenderEventXml, needed, buffer.data(), &used, &count), 1);
    EXPECT_EQ(used, needed);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(buffer.back(), u'\0');
    const std::u16string xml(buffer.data());
    // The size counts the terminating zero, and no other zero may stand inside the text, or the
    // string would come out shorter than this.
    EXPECT_EQ(xml.size() + 1, needed / 2);
    // rfind from position 0 can match at the start alone, so this checks what the text begins
    // with. The order of the elements and the single quotes are part of what is expected.
    EXPECT_EQ(xml.rfind(u"<Event xmlns='http://schemas.microsoft.com/win/2004/08/events/event'>"
                        u"<System><Provider Name='EventLog'/>"
                        u"<EventID Qualifiers='32768'>6005</EventID>",
                        0),
              0u)
        << ToUtf8(xml);
    // Record 1 lies one second after kBase. The fraction is written with seven digits, one for
    // each decimal place down to the 100 ns tick.
    EXPECT_NE(xml.find(u"<TimeCreated SystemTime='2019-11-28T00:00:01.0000000Z'/>"
                       u"<EventRecordID>1</EventRecordID>"),
              std::u16string::npos)
        << ToUtf8(xml);
    Api().Close(event);
    Api().Close(query);
}

// Two events are needed: one stays open for the cases with a wrong argument, the other is closed
// to serve as a dead handle.
TEST_F(EvtxRender, RefusesOtherFlagsContextsAndHandles) {
    const EvtHandle query = QueryNumbered(2, 0);
    ASSERT_NE(query, nullptr);
    EvtHandle event = nullptr;
    EvtHandle closed = nullptr;
    std::uint32_t returned = 0;
    ASSERT_TRUE(Api().Next(query, 1, &closed, 5000, 0, &returned));
    ASSERT_TRUE(Api().Next(query, 1, &event, 5000, 0, &returned));
    Api().Close(closed);

    // Large enough that no case can fail for want of space, which leaves the one wrong argument as
    // the cause.
    std::vector<char16_t> buffer(4096);
    const auto size = static_cast<std::uint32_t>(buffer.size() * 2);
    std::uint32_t used = 0;
    std::uint32_t count = 0;
    struct Case {
        const char* What;
        EvtHandle Context;
        EvtHandle Event;
        std::uint32_t Flags;
        std::uint32_t* Used;
        std::uint32_t Error;
    } const cases[] = {
        {"values flag", nullptr, event, 0, &used, kErrorInvalidParameter},
        {"bookmark flag", nullptr, event, 2, &used, kErrorInvalidParameter},
        {"a render context", query, event, kEvtRenderEventXml, &used, kErrorInvalidParameter},
        {"no used count", nullptr, event, kEvtRenderEventXml, nullptr, kErrorInvalidParameter},
        {"a query handle", nullptr, query, kEvtRenderEventXml, &used, kErrorInvalidHandle},
        {"a closed event", nullptr, closed, kEvtRenderEventXml, &used, kErrorInvalidHandle},
        {"no handle", nullptr, nullptr, kEvtRenderEventXml, &used, kErrorInvalidHandle},
    };
    for (const Case& c : cases) {
        SetLastErrorCode(0);
        EXPECT_EQ(Api().Render(c.Context, c.Event, c.Flags, size, buffer.data(), c.Used, &count), 0)
            << c.What;
        EXPECT_EQ(LastErrorCode(), c.Error) << c.What;
    }
    SetLastErrorCode(0);
    // An event handle given where a query is expected: a handle must be of the right kind, not
    // merely open. The address of closed is just a place for the result.
    EXPECT_EQ(Api().Next(event, 1, &closed, 5000, 0, &returned), 0);
    EXPECT_EQ(LastErrorCode(), kErrorInvalidHandle);
    Api().Close(event);
    Api().Close(query);
}

// The query is closed while two of its events are open. Those must keep what they need to render,
// and each needs a close of its own.
TEST_F(EvtxClose, EventsOutliveTheirQueryAndHandlesCloseOnce) {
    const EvtHandle query = QueryNumbered(3, 0);
    ASSERT_NE(query, nullptr);
    EvtHandle first = nullptr;
    EvtHandle second = nullptr;
    std::uint32_t returned = 0;
    ASSERT_TRUE(Api().Next(query, 1, &first, 5000, 0, &returned));
    ASSERT_TRUE(Api().Next(query, 1, &second, 5000, 0, &returned));
    EXPECT_EQ(Api().Close(query), 1);

    // The events still render, each its own record, after the query is gone.
    EXPECT_EQ(ElementText(RenderXml(second), u"EventRecordID"), u"2");
    // Rendered after the second event, so the result cannot come from some last record the engine
    // remembers.
    EXPECT_EQ(ElementText(RenderXml(first), u"EventRecordID"), u"1");
    SetLastErrorCode(0);
    // The call fails on the closed query, and first must keep its handle although its address is
    // passed, since it is closed just below.
    EXPECT_EQ(Api().Next(query, 1, &first, 5000, 0, &returned), 0);
    EXPECT_EQ(LastErrorCode(), kErrorInvalidHandle);

    EXPECT_EQ(Api().Close(first), 1);
    EXPECT_EQ(Api().Close(second), 1);
    // A second close of an event, a second close of a query and a null handle are all refused with
    // the same error.
    for (const EvtHandle handle : {first, query, EvtHandle{nullptr}}) {
        SetLastErrorCode(0);
        EXPECT_EQ(Api().Close(handle), 0);
        EXPECT_EQ(LastErrorCode(), kErrorInvalidHandle);
    }
}

// The engine reads a file a chunk at a time and keeps only the last few: an
// event of a chunk it has let go must render as well as any.
TEST_F(EvtxRender, EventsOfEarlierChunksRenderInAnyOrder) {
    // Nine events at two a chunk lie in five chunks, the last of them holding record 9 alone.
    const EvtHandle query = QueryNumbered(9, 2);
    ASSERT_NE(query, nullptr);
    EvtHandle events[9] = {};
    std::uint32_t returned = 0;
    // One call fills nine handles across all five chunks, and nothing is rendered before the last
    // chunk has been reached.
    ASSERT_TRUE(Api().Next(query, 9, events, 5000, 0, &returned));
    ASSERT_EQ(returned, 9u);
    std::vector<std::u16string> ids;
    // The order jumps between distant chunks: place 8 is in the fifth chunk, 0 in the first, 7 in
    // the fourth. Places 8 and 0 come again at the end, after other chunks were needed. The
    // expected numbers are the places plus one.
    for (const std::size_t i : {8, 0, 7, 1, 4, 6, 2, 5, 3, 8, 0}) {
        ids.push_back(ElementText(RenderXml(events[i]), u"EventRecordID"));
    }
    EXPECT_EQ(ids, Ids({9, 1, 8, 2, 5, 7, 3, 6, 4, 9, 1}));
    for (const EvtHandle event : events) {
        Api().Close(event);
    }
    Api().Close(query);
}

// Another program may write the log while it is read (it is opened shared):
// chunks that are gone by the time they are read give nothing.
TEST_F(EvtxQuery, AFileCutShortWhileOpenGivesWhatIsLeft) {
    TempFolder folder;
    // Three chunks of two records: 4096 bytes of file header, then 65536 bytes for each chunk.
    const std::vector<std::uint8_t> whole = NumberedFile(6, 2);
    const std::u16string path = folder.WriteFile(u"s.evtx", whole);
    const EvtHandle query = Api().Query(nullptr, path.c_str(), nullptr, kFileQuery);
    ASSERT_NE(query, nullptr);
    EvtHandle event = nullptr;
    std::uint32_t returned = 0;
    // One event is read before the file is cut, so the query has already begun when the later
    // chunks disappear.
    ASSERT_TRUE(Api().Next(query, 1, &event, 5000, 0, &returned));
    std::vector<std::u16string> ids{ElementText(RenderXml(event), u"EventRecordID")};
    Api().Close(event);

    // The same file, rewritten in place with its first chunk only.
    folder.WriteFile(u"s.evtx", std::span(whole).first(4096 + 65536));
    // Record 2 lies in the chunk that is left. The other two chunks, which existed when the query
    // was opened, are now past the end of the file.
    while (Api().Next(query, 1, &event, 5000, 0, &returned)) {
        ids.push_back(ElementText(RenderXml(event), u"EventRecordID"));
        Api().Close(event);
    }
    // The lost chunks end the reading in the ordinary way; they are not reported as an error.
    EXPECT_EQ(LastErrorCode(), kErrorNoMoreItems);
    EXPECT_EQ(ids, Ids({1, 2}));
    Api().Close(query);
}

// Six records in three chunks, damaged by the writer in the ways it knows.
TEST(EvtxDamagedFiles, WhatCanBeReadIsRead) {
    TempFolder folder;
    // 69632 bytes: the header's 4096 and one whole chunk. The cuts below are reckoned from here.
    const std::size_t chunkEnd = 4096 + 65536;
    // A damaged chunk costs its own records and no others. A cut at 4296 bytes leaves 200 bytes of
    // the first chunk, too few to read from. A cut one byte before the end of the last chunk still
    // leaves all six records. With the 4096-byte header whole but no chunk, the query opens and is
    // empty; at 100 bytes it does not open.
    struct Case {
        const char* What;
        std::initializer_list<std::size_t> BadChunks;
        bool ZeroChecksums;
        std::size_t CutAt;  // 0: not cut
        std::initializer_list<int> Ids;
        std::uint32_t QueryError = 0;
    } const cases[] = {
        {"intact", {}, false, 0, {1, 2, 3, 4, 5, 6}},
        {"the middle chunk's signature", {1}, false, 0, {1, 2, 5, 6}},
        {"the first and last chunks' signatures", {0, 2}, false, 0, {3, 4}},
        {"checksums all zero", {}, true, 0, {1, 2, 3, 4, 5, 6}},
        {"cut after the header", {}, false, 4096, {}},
        {"cut at the end of the first chunk", {}, false, chunkEnd, {1, 2}},
        {"cut inside the first chunk's header", {}, false, 4096 + 200, {}},
        {"cut short of the last chunk's end",
         {},
         false,
         chunkEnd + 2 * 65536 - 1,
         {1, 2, 3, 4, 5, 6}},
        {"cut inside the file header", {}, false, 100, {}, kErrorFileCorrupt},
    };
    int n = 0;
    for (const Case& c : cases) {
        EvtxWriterOptions options;
        options.Damage.BadSignatureChunks = c.BadChunks;
        options.Damage.ZeroChecksums = c.ZeroChecksums;
        // Without this test a zero would be taken as a cut that leaves an empty file.
        if (c.CutAt != 0) {
            options.Damage.TruncateTo = c.CutAt;
        }
        // Each case gets a file of its own: d0.evtx, d1.evtx and so on.
        std::string name = "d";
        name += std::to_string(n++);
        name += ".evtx";
        const std::u16string path = folder.WriteFile(WidenAscii(name), NumberedFile(6, 2, options));
        std::vector<std::u16string> expected = Ids(c.Ids);
        if (c.QueryError != 0) {
            // The form ReadIds gives for a query that does not open, here "fail:1392".
            expected = {u"fail:" + WidenAscii(std::to_string(c.QueryError))};
        }
        EXPECT_EQ(ReadIds(path), expected) << c.What;
    }
}

// The number of records an opened log reports, as a progress needs it: what
// the chunks' headers claim, a damaged chunk counting none.
std::optional<std::uint64_t> LogRecordCount(const std::u16string& path) {
    // An opened log is a handle of another kind than a query's: it tells about the file and gives
    // no events.
    const EvtHandle log = Api().OpenLog(nullptr, path.c_str(), kEvtOpenFilePath);
    if (log == nullptr) {
        return std::nullopt;
    }
    // Starts as all zeros, so a type that matches below was set by the call.
    EvtVariant value{};
    std::uint32_t used = 0;
    const bool told =
        Api().GetLogInfo(log, kEvtLogNumberOfLogRecords, sizeof value, &value, &used) != 0;
    // Closed before the result is judged, so the handle is freed on each way out.
    Api().Close(log);
    // The call must have succeeded, told the size of a whole EvtVariant and set the 64-bit type;
    // the number is read after that and not before.
    if (!told || used != sizeof value || value.Type != kEvtVarTypeUInt64) {
        return std::nullopt;
    }
    return value.UInt64Value;
}

// Seven records at three a chunk make chunks of 3, 3 and 1. Without the middle one 3 + 1 = 4 are
// left, and with the first alone 3.
TEST(EvtxLogInfo, CountsTheRecordsTheChunksHold) {
    TempFolder folder;
    struct Case {
        const char* What;
        std::initializer_list<std::size_t> BadChunks;
        std::size_t CutAt;  // 0: not cut
        std::uint64_t Count;
    } const cases[] = {
        {"intact", {}, 0, 7},
        {"the middle chunk's signature", {1}, 0, 4},
        {"cut at the end of the first chunk", {}, 4096 + 65536, 3},
    };
    for (const Case& c : cases) {
        EvtxWriterOptions options;
        options.Damage.BadSignatureChunks = c.BadChunks;
        if (c.CutAt != 0) {
            options.Damage.TruncateTo = c.CutAt;
        }
        // The case's label is also its file name, so a label must hold no character a file name
        // may not have.
        const std::u16string path = folder.WriteFile(WidenAscii(std::string(c.What) + ".evtx"),
                                                     NumberedFile(7, 3, options));
        EXPECT_EQ(LogRecordCount(path), c.Count) << c.What;
    }
    // Logs not made by the fixture writer, with the counts expected of them.
    const struct {
        std::u16string_view Name;
        std::uint64_t Count;
    } real[] = {{u"system.evtx", 1881}, {u"CAPI2-wrapped.evtx", 459}};
    for (const auto& file : real) {
        const std::u16string path = testing::SharedTestDataPath(file.Name);
        // An empty path means the shared test data is not there; the file is then skipped and the
        // test still passes.
        if (!path.empty()) {
            EXPECT_EQ(LogRecordCount(path), file.Count) << ToUtf8(file.Name);
        }
    }
}

TEST(EvtxLogInfo, FailsWhereTheServiceFails) {
    TempFolder folder;
    const std::u16string path = folder.WriteFile(u"log.evtx", NumberedFile(2, 2));
    EXPECT_EQ(Api().OpenLog(nullptr, u"System", kEvtOpenChannelPath), nullptr);
    EXPECT_EQ(LastErrorCode(), kErrorEvtChannelNotFound);
    // A folder is no log, so no handle is given for it.
    EXPECT_EQ(Api().OpenLog(nullptr, folder.Path().c_str(), kEvtOpenFilePath), nullptr);

    const EvtHandle log = Api().OpenLog(nullptr, path.c_str(), kEvtOpenFilePath);
    ASSERT_NE(log, nullptr);
    EvtVariant value{};
    std::uint32_t used = 0;
    // Eight bytes would hold the number alone but not the whole EvtVariant around it. The call
    // refuses and tells the full size, as Render does.
    EXPECT_FALSE(Api().GetLogInfo(log, kEvtLogNumberOfLogRecords, 8, &value, &used));
    EXPECT_EQ(LastErrorCode(), kErrorInsufficientBuffer);
    EXPECT_EQ(used, sizeof value);
    // The property just below the one asked for elsewhere must be refused by name of parameter,
    // not answered with the record count.
    EXPECT_FALSE(Api().GetLogInfo(log, kEvtLogNumberOfLogRecords - 1, sizeof value, &value, &used));
    EXPECT_EQ(LastErrorCode(), kErrorInvalidParameter);
    // A query is no opened log, nor is a closed one.
    const EvtHandle query = Api().Query(nullptr, path.c_str(), nullptr, kFileQuery);
    EXPECT_FALSE(Api().GetLogInfo(query, kEvtLogNumberOfLogRecords, sizeof value, &value, &used));
    EXPECT_EQ(LastErrorCode(), kErrorInvalidHandle);
    Api().Close(query);
    EXPECT_TRUE(Api().Close(log));
    // Closing makes the handle useless for this call too.
    EXPECT_FALSE(Api().GetLogInfo(log, kEvtLogNumberOfLogRecords, sizeof value, &value, &used));
}

// ---------------------------------------------------------------------------
// The classic view.

struct ClassicRecord {
    // A copy of the fixed part. The members below are copies as well, so a record stays valid
    // after its source has moved on.
    EventLogRecordHeader Header{};
    std::u16string Source;
    std::u16string Computer;
    std::vector<std::u16string> Strings;
    std::vector<std::uint8_t> Sid;
    std::vector<std::uint8_t> Data;
    // The length repeated in the last four bytes of a record, from which a reader of the classic
    // format can step backwards.
    std::uint32_t TrailingLength = 0;
    // The number of bytes the source handed over, kept apart from Header.Length so that the two
    // can be compared.
    std::size_t Size = 0;
};

// Reads one zero-ended UTF-16 text and moves at past its terminator, so repeated calls walk
// through texts that follow each other. From the bytes of "PC" and its zero at 0, it gives "PC"
// and leaves at at 6.
std::u16string TextAt(std::span<const std::uint8_t> bytes, std::size_t& at) {
    std::u16string text;
    // Two bytes must be left for a character, so a text without a terminator ends with the bytes.
    while (at + 1 < bytes.size()) {
        // Put together from single bytes, low one first, so the position need not be aligned for a
        // character.
        const char16_t c = static_cast<char16_t>(bytes[at] | (bytes[at + 1] << 8));
        at += 2;
        if (c == 0) {
            break;
        }
        text.push_back(c);
    }
    return text;
}

// Takes a record apart by the offsets in its own header. It expects a whole record, with each part
// inside the bytes given, and copies all of it out.
ClassicRecord Decode(std::span<const std::uint8_t> bytes) {
    ClassicRecord record;
    record.Size = bytes.size();
    // Copied rather than read through a cast pointer, since the bytes need not be aligned for the
    // header.
    std::memcpy(&record.Header, bytes.data(), sizeof record.Header);
    std::size_t at = sizeof record.Header;
    // The two names have no offset in the header: the source's name follows the fixed part
    // directly, and the computer's follows that.
    record.Source = TextAt(bytes, at);
    record.Computer = TextAt(bytes, at);
    // From here the position comes from the header, because the user's SID and padding can lie
    // between the names and the strings.
    at = record.Header.StringOffset;
    for (int i = 0; i < record.Header.NumStrings; ++i) {
        record.Strings.push_back(TextAt(bytes, at));
    }
    // With a length of zero the SID comes out empty, whatever its offset is.
    const auto* sid = bytes.data() + record.Header.UserSidOffset;
    record.Sid.assign(sid, sid + record.Header.UserSidLength);
    const auto* data = bytes.data() + record.Header.DataOffset;
    record.Data.assign(data, data + record.Header.DataLength);
    std::memcpy(&record.TrailingLength, bytes.data() + bytes.size() - 4, 4);
    return record;
}

// A file that does not open gives an empty list, just as a log without records does. The tests
// that expect records see the difference by the count.
std::vector<ClassicRecord> ReadClassic(const std::u16string& path) {
    std::vector<ClassicRecord> records;
    const std::unique_ptr<ClassicRecordSource> source = OpenEvtxAsClassic(path);
    if (!source) {
        return records;
    }
    // An empty span marks the end. Each span is decoded before the next one is asked for, so
    // nothing depends on how long its bytes stay valid.
    for (auto bytes = source->NextRecord(); !bytes.empty(); bytes = source->NextRecord()) {
        records.push_back(Decode(bytes));
    }
    return records;
}

TEST(EvtxClassicView, RecordsTakeTheEventLogRecordLayout) {
    std::vector<EvtxEvent> events;
    // The first event: an older style source with unnamed strings, one of them empty, and binary
    // data.
    EvtxEvent version = Numbered(7);
    version.EventId = 6009;
    version.Data = {{u"", u"10.00."}, {u"", u""}, {u"", u"19045"}};
    version.Binary = std::vector<std::uint8_t>{1, 2, 3};
    events.push_back(version);

    // The second event has both a provider's name and an event source name, and a user. Its data
    // have names, which the classic form has no place for.
    EvtxEvent search;
    search.Provider = u"Microsoft-Windows-Search";
    search.ProviderGuid = u"{CA4E628D-8567-4896-AB6B-835B221F373F}";
    search.EventSourceName = u"Windows Search Service";
    search.EventId = 1003;
    search.Qualifiers = 16384;
    search.Level = 3;
    search.Task = 1;
    // One tick short of the fourth second, to tell cutting to whole seconds from rounding.
    search.TimeCreated = kBase + 3 * kTicksPerSecond + 9999999;
    search.EventRecordId = 8;
    search.Computer = u"DESKTOP-\u00c4";
    search.UserId = u"S-1-5-21-1-2-3-1001";
    search.Data = {{u"ExtraInfo", u"a & <b>"}, {u"Empty", u""}};
    events.push_back(search);

    // The third event has neither qualifiers nor an event source name, to show what stands in for
    // them.
    EvtxEvent crash;
    crash.Provider = u"Microsoft-Windows-Kernel-Power";
    crash.ProviderGuid = u"{331C3B3A-2005-44C2-AC5E-77220C37D6B4}";
    crash.EventId = 41;
    crash.Level = 1;
    crash.Task = 63;
    crash.TimeCreated = kBase;
    crash.EventRecordId = 9;
    crash.Computer = u"PC";
    crash.UserId = u"S-1-5-18";
    crash.Data = {{u"BugcheckCode", u"159"}};
    events.push_back(crash);

    TempFolder folder;
    const std::u16string path = folder.WriteFile(u"c.evtx", MakeEvtx(events));
    const std::vector<ClassicRecord> records = ReadClassic(path);
    ASSERT_EQ(records.size(), 3u);
    // Classic records count whole seconds since 1970, so the expected times start from kBase in
    // that unit.
    const std::uint32_t base = static_cast<std::uint32_t>(FileTimeToUnixSeconds(kBase));

    // What holds for each record whatever it contains: a length that is a multiple of four and
    // stands at both ends, the signature, and data that stop before the last four bytes.
    for (const ClassicRecord& r : records) {
        EXPECT_EQ(r.Header.Length, r.Size);
        EXPECT_EQ(r.Header.Length % 4, 0u);
        EXPECT_EQ(r.TrailingLength, r.Header.Length);
        EXPECT_EQ(r.Header.Reserved, kEventLogRecordSignature);
        EXPECT_EQ(r.Header.ClosingRecordNumber, 0u);
        EXPECT_GE(r.Header.StringOffset, sizeof(EventLogRecordHeader));
        EXPECT_LE(r.Header.DataOffset + r.Header.DataLength, r.Header.Length - 4);
    }

    const ClassicRecord& a = records[0];
    EXPECT_EQ(a.Header.RecordNumber, 7u);
    // The qualifiers fill the upper half and the event's number the lower: 32768 is 0x8000 and
    // 6009 is 0x1779.
    EXPECT_EQ(a.Header.EventID, 0x80001779u);
    EXPECT_EQ(a.Header.EventType, kEventLogInformationType);
    EXPECT_EQ(a.Header.TimeGenerated, base + 7);
    EXPECT_EQ(a.Header.TimeWritten, base + 7);
    EXPECT_EQ(a.Source, u"EventLog");
    EXPECT_EQ(a.Computer, u"PC");
    // The empty string keeps its place. Without it, 19045 would move up and be put into a message
    // as the wrong insert.
    EXPECT_EQ(a.Strings, (std::vector<std::u16string>{u"10.00.", u"", u"19045"}));
    EXPECT_EQ(a.Header.UserSidLength, 0u);
    EXPECT_EQ(a.Data, (std::vector<std::uint8_t>{1, 2, 3}));

    const ClassicRecord& b = records[1];
    EXPECT_EQ(b.Header.RecordNumber, 8u);
    EXPECT_EQ(b.Header.EventID, (16384u << 16) | 1003u);
    EXPECT_EQ(b.Header.EventType, kEventLogWarningType);
    EXPECT_EQ(b.Header.EventCategory, 1u);
    EXPECT_EQ(b.Header.TimeGenerated, base + 3);  // whole seconds, cut
    // The event source name goes before the provider's name where an event has both.
    EXPECT_EQ(b.Source, u"Windows Search Service");
    EXPECT_EQ(b.Computer, u"DESKTOP-\u00c4");
    EXPECT_EQ(b.Strings, (std::vector<std::u16string>{u"a & <b>", u""}));
    // The SID in binary: revision 1, five sub-authorities, the authority 5 in six bytes with the
    // highest first, then 21, 1, 2, 3 and 1001 as four-byte numbers with the lowest first. 1001 is
    // 0x3E9, so it ends in E9 03 00 00.
    EXPECT_EQ(b.Sid, (std::vector<std::uint8_t>{1, 5, 0, 0, 0, 0, 0, 5, 21, 0, 0,    0, 1, 0,
                                                0, 0, 2, 0, 0, 0, 3, 0, 0,  0, 0xE9, 3, 0, 0}));
    // The names before the SID vary in length, so its start has to be padded to a multiple of
    // four.
    EXPECT_EQ(b.Header.UserSidOffset % 4, 0u);
    EXPECT_EQ(b.Header.DataLength, 0u);

    const ClassicRecord& c = records[2];
    // Without qualifiers the upper half is zero, and the number stands alone.
    EXPECT_EQ(c.Header.EventID, 41u);
    EXPECT_EQ(c.Header.EventType, kEventLogErrorType);
    EXPECT_EQ(c.Source, u"Microsoft-Windows-Kernel-Power");
    EXPECT_EQ(c.Strings, (std::vector<std::u16string>{u"159"}));
    // S-1-5-18 has a single sub-authority, which makes 8 + 4 = 12 bytes.
    EXPECT_EQ(c.Sid, (std::vector<std::uint8_t>{1, 1, 0, 0, 0, 0, 0, 5, 18, 0, 0, 0}));
}

// Names end at a blank of any kind, '/', '>' or '=', wherever they fall in the
// text (names longer than a block of characters too); another control
// character belongs to the name, so such an element is not the field.
TEST(EvtxClassicView, FieldsAreFoundWhateverEndsTheirNames) {
    struct Case {
        std::u16string_view Label;
        std::u16string Xml;
        // Whether the reader accepts the text at all. A text that ends inside a tag, or an
        // attribute without its '=', fails as a whole and not just for that field.
        bool Read;
        std::uint32_t EventId;
        std::u16string Computer;
    };
    // Comes after the names under test, so a Computer of "PC" shows that the reader got past them
    // and found the next field.
    const std::u16string tail = u"<Computer>PC</Computer></System></Event>";
    // Qualifiers 1 and number 7 give 0x10007. An empty EventID gives 0. With a control character
    // in the names, neither 5 nor X may be taken: the EventID stays 0 and the Computer comes from
    // the tail.
    const Case cases[] = {
        {u"plain", u"<Event><System><EventID Qualifiers='1'>7</EventID>" + tail, true, 0x10007,
         u"PC"},
        {u"blanks after names",
         u"<Event\t><System\r\n><EventID\nQualifiers='1' \t>7</EventID >" + tail, true, 0x10007,
         u"PC"},
        {u"empty element", u"<Event><System><EventID/><Level/>" + tail, true, 0, u"PC"},
        {u"long names",
         u"<Event><System><AVeryLongElementNameOfManyBlocks AVeryLongAttributeNameOfBlocks='x'/>"
         u"<EventID>9</EventID>" +
             tail,
         true, 9, u"PC"},
        {u"control character inside a name",
         u"<Event><System><Event\x01ID>5</Event\x01ID><Comp\x02uter>X</Comp\x02uter>" + tail, true,
         0, u"PC"},
        {u"name cut by the end of the text", u"<Event><System><EventID", false, 0, u""},
        {u"attribute without '='", u"<Event><System><EventID Qualifiers>7</EventID>" + tail, false,
         0, u""},
    };
    for (const Case& c : cases) {
        // The labels are plain ASCII, so they can be narrowed character by character for the
        // trace.
        SCOPED_TRACE(std::string(c.Label.begin(), c.Label.end()));
        // The text handed over is followed by more characters, as a view into
        // a longer buffer is: nothing past its end may be read as its own.
        const std::u16string buffer = c.Xml + u"<Computer>NOT</Computer>";
        evtx::ClassicFields fields;
        ASSERT_EQ(
            evtx::ReadClassicFields(std::u16string_view(buffer).substr(0, c.Xml.size()), fields),
            c.Read);
        // The fields are compared when the reading succeeded; after a failure their content is not
        // looked at.
        if (c.Read) {
            EXPECT_EQ(fields.EventId, c.EventId);
            EXPECT_EQ(fields.ComputerName, c.Computer);
        }
    }
}

// The fields are decoded, and their times and numbers read, as the newer
// reader reads them, so the two interfaces agree on an event; only the
// strings keep their blanks, as the classic form holds them.
TEST(EvtxClassicView, FieldsAreReadAsTheNewerReaderReadsThem) {
    // 2024-03-01 08:15:05 UTC.
    constexpr FileTime kTime = 133537545000000000 + 5 * kTicksPerSecond;
    // The test wraps System and EventData in their elements itself, so a case holds just the parts
    // that differ.
    struct Case {
        std::u16string_view Label;
        std::u16string System;
        std::u16string EventData;
        std::uint32_t EventId;
        std::uint16_t EventType;  // 0 without a Level
        FileTime TimeCreated;
        std::vector<std::u16string> Strings;
    };
    // The same moment as kTime, shared by the cases that are about something else.
    const std::u16string time = u"<TimeCreated SystemTime='2024-03-01T08:15:05.0000000Z'/>";
    // A field that is absent leaves 0 for the number and the event type, and no strings. The
    // fraction .25 is a quarter of a second, so a short fraction is read by its value and not as a
    // count of ticks. &#x10000; does not fit one UTF-16 unit and stays as written, while &#65; and
    // &#x42; become A and B.
    const Case cases[] = {
        {u"canonical fields",
         u"<EventID Qualifiers='16384'>7</EventID><Level>2</Level>" + time,
         u"<Data>x</Data>",
         (16384u << 16) | 7u,
         kEventLogErrorType,
         kTime,
         {u"x"}},
        {u"numbers after blanks and a sign",
         u"<EventID Qualifiers=' 16384'> 7</EventID><Level>+3</Level>" + time,
         u"",
         (16384u << 16) | 7u,
         kEventLogWarningType,
         kTime,
         {}},
        {u"a time without its fraction",
         u"<TimeCreated SystemTime='2024-03-01T08:15:05Z'/>",
         u"",
         0,
         0,
         kTime,
         {}},
        {u"a time with a shorter fraction",
         u"<TimeCreated SystemTime='2024-03-01T08:15:05.25Z'/>",
         u"",
         0,
         0,
         kTime + kTicksPerSecond / 4,
         {}},
        {u"entities the reader knows, in any case",
         time,
         u"<Data>a&nbsp;b &AMP; &lt;&#65;&#x42;&gt;</Data>",
         0,
         0,
         kTime,
         {u"a b & <AB>"}},
        {u"references it does not know stay text",
         time,
         u"<Data>&copy; &#x10000;</Data>",
         0,
         0,
         kTime,
         {u"&copy; &#x10000;"}},
        {u"blanks in strings kept",
         time,
         u"<Data>  two \t words\r\n</Data><Data> </Data><Data/>",
         0,
         0,
         kTime,
         {u"  two \t words\r\n", u" ", u""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Label.begin(), c.Label.end()));
        const std::u16string xml = u"<Event><System>" + c.System + u"</System><EventData>" +
                                   c.EventData + u"</EventData></Event>";
        // Made anew for each case, so no value can remain from the one before.
        evtx::ClassicFields fields;
        ASSERT_TRUE(evtx::ReadClassicFields(xml, fields));
        EXPECT_EQ(fields.EventId, c.EventId);
        EXPECT_EQ(fields.EventType, c.EventType);
        EXPECT_EQ(fields.TimeCreated, c.TimeCreated);
        EXPECT_EQ(fields.Strings, c.Strings);
    }
}

TEST(EvtxClassicView, LevelsBecomeEventTypes) {
    // Indexed by level: 1 and 2 become errors, 3 a warning, and 0, 4 and 5 information.
    const std::uint16_t expected[] = {kEventLogInformationType, kEventLogErrorType,
                                      kEventLogErrorType,       kEventLogWarningType,
                                      kEventLogInformationType, kEventLogInformationType};
    std::vector<EvtxEvent> events;
    for (std::uint8_t level = 0; level <= 5; ++level) {
        // Record numbers start at 1 while levels start at 0, so the record of level 3 is number 4.
        EvtxEvent event = Numbered(level + 1u);
        event.Level = level;
        events.push_back(event);
    }
    TempFolder folder;
    const std::vector<ClassicRecord> records =
        ReadClassic(folder.WriteFile(u"l.evtx", MakeEvtx(events)));
    ASSERT_EQ(records.size(), 6u);
    // The view gives the records in the order they were written, so the index is the level again.
    for (std::size_t level = 0; level < records.size(); ++level) {
        EXPECT_EQ(records[level].Header.EventType, expected[level]) << level;
    }
}

TEST(EvtxClassicView, OpensOnlyEventLogFiles) {
    TempFolder folder;
    EXPECT_EQ(OpenEvtxAsClassic(folder.PathOf(u"missing.evtx")), nullptr);
    EXPECT_EQ(OpenEvtxAsClassic(folder.WriteFile(u"t.evtx", "text")), nullptr);
    // A log without events is still a log: it opens, and is told from a file that is none by the
    // pointer not being null.
    const std::unique_ptr<ClassicRecordSource> empty =
        OpenEvtxAsClassic(folder.WriteFile(u"e.evtx", MakeEvtx({})));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->NextRecord().empty());
    // A second call past the end must again give nothing.
    EXPECT_TRUE(empty->NextRecord().empty());
}

// ---------------------------------------------------------------------------
// Chunk order: a full log wraps, writing its newest chunk over its oldest.

// Writes value little-endian at offset of bytes (a field of a file header).
void Patch(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint64_t value,
           std::size_t size) {
    // The lowest byte goes first: 4000 is 0x0FA0, so two bytes become A0 0F. The size may be eight
    // at most, which keeps the shift at 56 bits or less.
    for (std::size_t i = 0; i < size; ++i) {
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

TEST(EvtxChunkOrder, BothInterfacesGiveTheRecordsOldestFirstWhateverTheLayout) {
    // Both lists of numbers are compared whole, so a chunk read twice, left out or taken in the
    // wrong order fails the case.
    constexpr std::size_t kEvents = 15;  // five chunks of three
    constexpr std::size_t kPerChunk = 3;
    // Oldest and Newest are places of chunks in the file, counted from 0, and Count is how many
    // chunks the header claims. Flags 1 marks the header as dirty.
    struct Header {
        std::uint64_t Oldest, Newest, Count;
        std::uint32_t Flags;
    };
    const struct Case {
        const char* What;
        // How many places the chunks are moved on, the last ones going round to the front. With 2,
        // the file holds records 10 to 12, 13 to 15, 1 to 3, 4 to 6 and 7 to 9. The oldest chunk
        // is then at place 2 and the newest at place 1, which is what an undamaged header would
        // say.
        std::size_t Wrap;
        std::optional<Header> Patched;  // the header's fields as damage left them
        std::vector<std::size_t> BadChunks = {};
        std::vector<int> Expected = {};  // empty: 1 to kEvents
    } cases[] = {
        {"not wrapped", 0, std::nullopt},
        {"wrapped by one", 1, std::nullopt},
        {"wrapped by two", 2, std::nullopt},
        {"wrapped by four", 4, std::nullopt},
        // A crash left the header as it was before the log wrapped.
        {"dirty header", 2, Header{0, 4, 5, 1}},
        // Clean, but older than the chunks: it walks places 0 to 2 only.
        {"stale header", 2, Header{0, 2, 3, 0}},
        {"oldest past the chunks", 2, Header{99, 1, 5, 0}},
        {"newest past the chunks", 2, Header{2, 1u << 31, 5, 0}},
        {"oldest and newest the same", 2, Header{3, 3, 5, 0}},
        {"no chunks counted", 2, Header{2, 1, 0, 0}},
        {"more chunks counted than the file holds", 2, Header{2, 1, 4000, 0}},
        {"huge chunk numbers", 2, Header{~0ull, ~0ull - 1, 65535, 0}},
        // The chunk of records 7 to 9 stands at place (2 + 2) % 5.
        {"a damaged chunk", 2, std::nullopt, {4}, {1, 2, 3, 4, 5, 6, 10, 11, 12, 13, 14, 15}},
        {"a damaged chunk, dirty header",
         2,
         Header{0, 4, 5, 1},
         {4},
         {1, 2, 3, 4, 5, 6, 10, 11, 12, 13, 14, 15}},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        EvtxWriterOptions options;
        options.WrapChunks = c.Wrap;
        // Counted by place in the file after the wrap, not by age: 4 hits records 7 to 9 when the
        // log is wrapped by two.
        options.Damage.BadSignatureChunks = c.BadChunks;
        std::vector<std::uint8_t> bytes = NumberedFile(kEvents, kPerChunk, options);
        if (c.Patched) {
            // The places of the four fields in the file header. The count has two bytes, so 65535
            // is the largest it can claim. Nothing else in the header is changed to match.
            Patch(bytes, 8, c.Patched->Oldest, 8);
            Patch(bytes, 16, c.Patched->Newest, 8);
            Patch(bytes, 42, c.Patched->Count, 2);
            Patch(bytes, 120, c.Patched->Flags, 4);
        }
        std::vector<int> expected = c.Expected;
        // An empty list stands for all fifteen records, so no case can ask for a file that gives
        // nothing.
        if (expected.empty()) {
            for (int id = 1; id <= static_cast<int>(kEvents); ++id) {
                expected.push_back(id);
            }
        }
        // Each case writes over the same file. The helpers below close what they open before they
        // return, so nothing holds the file when the next case comes.
        const std::u16string path = folder.WriteFile(u"wrapped.evtx", bytes);
        std::vector<std::u16string> texts;
        for (const int id : expected) {
            texts.push_back(WidenAscii(std::to_string(id)));
        }
        // The same expectation is checked twice, as texts here and as numbers below, because the
        // two interfaces give the record number in different forms.
        EXPECT_EQ(ReadIds(path), texts) << "newer interface";
        std::vector<int> numbers;
        for (const ClassicRecord& record : ReadClassic(path)) {
            numbers.push_back(static_cast<int>(record.Header.RecordNumber));
        }
        EXPECT_EQ(numbers, expected) << "classic view";
    }
}

}  // namespace
}  // namespace uledger
