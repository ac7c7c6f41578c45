// The worker threads of a load are gone when it ends, cancelled or not:
// counted by their name in the process's task list (a sanitizer may have a
// thread of its own there).
#include <gtest/gtest.h>

#include <dirent.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <fstream>
#include <string>
#include <thread>

#include "eventlog/parallel_evtx_reader.h"
#include "evtx_writer.h"
#include "platform/decode_threads.h"
#include "temp_folder.h"

namespace uledger {
namespace {

// The threads of this process, and of them the decoding ones.
struct ThreadCount {
    std::size_t All = 0;
    std::size_t Decoding = 0;
};

ThreadCount ThreadsOfThisProcess() {
    ThreadCount count;
    DIR* tasks = ::opendir("/proc/self/task");
    if (tasks == nullptr) {
        return count;
    }
    while (const dirent* entry = ::readdir(tasks)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        ++count.All;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        count.Decoding += name == kDecodeThreadName;
    }
    ::closedir(tasks);
    return count;
}

// The decoding threads still listed once a read has returned. A joined
// thread has ended, but the kernel drops it from the task list a moment
// after it wakes the joiner: that moment is waited for (up to 2 s).
std::size_t DecodingThreadsLeft() {
    for (int waited = 0; waited < 2000; ++waited) {
        if (ThreadsOfThisProcess().Decoding == 0) {
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return ThreadsOfThisProcess().Decoding;
}

TEST(WorkerThreads, AreGoneWhenAReadEndsEarlyOrLate) {
    if (ThreadsOfThisProcess().All == 0) {
        GTEST_SKIP() << "no task list to count threads in";
    }
    testing::EvtxWriterOptions options;
    options.MaxRecordsPerChunk = 2;
    testing::EvtxWriter writer(options);
    testing::SystemLogScenario scenario;
    scenario.TargetBytes = 60 * 65536;
    ASSERT_TRUE(testing::WriteSystemLogScenario(scenario, writer));
    testing::TempFolder folder;
    const std::u16string path = folder.WriteFile(u"System.evtx", writer.Bytes());

    for (const std::size_t stopAfter : {std::size_t{1}, std::size_t{0}}) {
        SCOPED_TRACE(stopAfter == 0 ? "read to the end" : "stopped at the first event");
        std::size_t seen = 0;
        std::size_t decodingDuring = 0;
        EXPECT_TRUE(ReadEvtxFileInParallel(path, 6, [&](const RenderedEvent&) {
            decodingDuring = std::max(decodingDuring, ThreadsOfThisProcess().Decoding);
            return stopAfter == 0 || ++seen < stopAfter ? 1 : 0;
        }));
        // A worker names itself when it starts, which may come after the
        // first event: only a whole read is sure to see the workers.
        if (stopAfter == 0) {
            EXPECT_GT(decodingDuring, 0u);
        }
        EXPECT_LE(decodingDuring, 6u);
        EXPECT_EQ(DecodingThreadsLeft(), 0u);
    }
}

}  // namespace
}  // namespace uledger
