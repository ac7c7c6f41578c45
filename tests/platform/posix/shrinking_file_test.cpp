// A file that another program cuts short while the program reads it: the
// read ends with what was there, and nothing faults (a mapped file would
// raise SIGBUS where its pages are gone).
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "evt_writer.h"
#include "engine/classic_source.h"
#include "platform/files.h"
#include "temp_folder.h"
#include "util/utf.h"

namespace uledger {
namespace {

using testing::TempFolder;

TEST(ShrinkingFiles, AClassicLogCutWhileItIsReadGivesEveryRecord) {
    TempFolder folder;
    const std::vector<testing::EvtRecord> records = testing::SampleEvtRecords(20000);
    const std::vector<std::uint8_t> bytes = testing::MakeEvt(records).Bytes;
    ASSERT_GT(bytes.size(), 2u << 20);
    const std::u16string path = folder.WriteFile(u"SysEvent.Evt", bytes);

    const std::unique_ptr<ClassicRecordSource> source = OpenEvtFile(path);
    ASSERT_NE(source, nullptr);
    std::size_t read = 0;
    for (; read < 10 && !source->NextRecord().empty(); ++read) {
    }
    // Cut to a megabyte, then to nothing, while the reader is at its start.
    for (const off_t size : {off_t{1} << 20, off_t{0}}) {
        ASSERT_EQ(::truncate(ToUtf8(path).c_str(), size), 0);
        for (std::size_t i = 0; i < 1000 && !source->NextRecord().empty(); ++i) {
            ++read;
        }
    }
    while (!source->NextRecord().empty()) {
        ++read;
    }
    EXPECT_EQ(read, records.size());
}

TEST(ShrinkingFiles, AViewOfAFileThatBecameShorterHoldsWhatIsLeft) {
    TempFolder folder;
    const std::u16string path = folder.WriteFile(u"file", std::string(100000, 'x'));
    const FileHandle file = OpenForRead(path);
    ASSERT_TRUE(file);
    // The size as it was when the caller asked, before the file was cut.
    ASSERT_EQ(::truncate(ToUtf8(path).c_str(), 4000), 0);
    const MappedView view = MappedView::Map(file, 100000);
    ASSERT_TRUE(view);
    EXPECT_EQ(view.Bytes().size(), 4000u);
    EXPECT_EQ(view.Bytes()[3999], 'x');
    ASSERT_EQ(::truncate(ToUtf8(path).c_str(), 0), 0);
    EXPECT_FALSE(MappedView::Map(file, 100000));
}

}  // namespace
}  // namespace uledger
