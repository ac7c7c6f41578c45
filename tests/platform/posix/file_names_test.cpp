// Names that are not UTF-8, as a Linux file system may hold them: a folder
// and an export file with such a name are read and written under exactly
// that name.
#include <dirent.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "evtx_writer.h"
#include "platform/file_search.h"
#include "platform/files.h"
#include "temp_folder.h"
#include "util/utf.h"

namespace uledger {
namespace {

using testing::TempFolder;

std::vector<std::string> RawNamesIn(const std::u16string& folder) {
    std::vector<std::string> names;
    DIR* directory = ::opendir(ToFileName(folder).c_str());
    while (const dirent* entry = directory ? ::readdir(directory) : nullptr) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    if (directory) {
        ::closedir(directory);
    }
    return names;
}

TEST(FileNames, NamesThatAreNotUtf8AreKeptByteForByte) {
    TempFolder base;
    const std::u16string folder = base.PathOf(FromFileName("logs\xFF"));
    ASSERT_EQ(RawNamesIn(base.Path()).size(), 0u);
    ASSERT_EQ(::mkdir(ToFileName(folder).c_str(), 0700), 0);
    EXPECT_EQ(RawNamesIn(base.Path()), std::vector<std::string>{"logs\xFF"});
    EXPECT_TRUE(FolderExists(folder));

    const std::u16string file = JoinPath(folder, FromFileName("x\xFF.tsv"));
    {
        ReplacingFile out(file);
        ASSERT_TRUE(out);
        ASSERT_TRUE(WriteBytes(out.File(), std::vector<std::uint8_t>{'o', 'k'}));
        ASSERT_TRUE(out.Commit());
    }
    EXPECT_EQ(RawNamesIn(folder), std::vector<std::string>{"x\xFF.tsv"});
    EXPECT_TRUE(RegularFileExists(file));
    EXPECT_TRUE(OpenForRead(file));
    // The folder's listing gives the name back as it was made.
    FileSearch search;
    search.StartSearch(u"*.tsv", folder);
    std::vector<std::u16string> found;
    while (search.NextMatch()) {
        found.push_back(search.CurrentName());
    }
    EXPECT_EQ(found, std::vector<std::u16string>{FromFileName("x\xFF.tsv")});
}

}  // namespace
}  // namespace uledger
