// The replacing file refuses targets that a new file would remove rather than replace.
#include "text/FileReplace.h"

#include "tests/ScratchFolder.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace vk27 {
namespace {

TEST(FileReplace, FoldersAndFifosAreRefusedAndStayAsTheyWere)
{
    const TScratchFolder scratch;
    const std::string fifo = scratch / "pipe", folder = scratch / "folder";
    // Fatal checks, because a missing target would make the rows below fail for an unrelated
    // reason.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const struct {
        std::string Target;
        const char* Reason;
    } rows[] = {{fifo, "not a regular file (a FIFO)"},
                {folder, "not a regular file (a folder)"},
                {"/dev/null", "not a regular file (a device)"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Target);
        // A new object for each row keeps an earlier row's reason out of Why().
        TReplacingFile file;
        EXPECT_FALSE(file.Open(row.Target));
        EXPECT_EQ(file.Why(), row.Reason);
        struct stat info {};
        // Had Open removed the target, stat would fail here; had it put a new file there, S_ISREG
        // would be true.
        ASSERT_EQ(stat(row.Target.c_str(), &info), 0);
        EXPECT_FALSE(S_ISREG(info.st_mode)) << "still what it was";
    }
}

} // namespace
} // namespace vk27
