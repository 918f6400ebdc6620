/*
 * Checks that a text file is written whole or not at all. CreateStrOut starts the output with a
 * signature line, WriteLine adds lines ending in CR LF, and Close makes the result visible under
 * the requested name. Until then the old file stays readable, and after a failure it is unchanged.
 * The tests compare bytes and list the scratch folder to show that no extra file is left behind.
 * Symbolic links and pipes keep their kind.
 */
#include "tests/ScratchFolder.h"
#include "text/StrDef.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vk27 {
namespace {

const std::string kOld = "VK27PresetList\r\npreset:cal\r\n  CHname=Mic\r\nend_preset\r\n";

// Files written by this process may not grow past limitBytes while it lives: writes beyond fail
// with EFBIG, as on a full disk, which root cannot provoke otherwise.
class TFileSizeLimit {
public:
    // The signal is ignored first, since the default action of SIGXFSZ ends the process before
    // write can return EFBIG. Just the soft limit is lowered, which lets an unprivileged process
    // raise it again afterwards.
    explicit TFileSizeLimit(rlim_t limitBytes)
    {
        OldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &Old);
        rlimit limited = Old;
        limited.rlim_cur = limitBytes;
        Active = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    // Undone in reverse order, so the low limit is not in force while the default signal action is
    // back.
    ~TFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &Old);
        std::signal(SIGXFSZ, OldHandler);
    }
    // Lets a test assert that the limit took hold; without it the writes would succeed and prove
    // nothing.
    bool Active = false;

private:
    rlimit Old{};
    void (*OldHandler)(int) = nullptr;
};

TEST(StrOut, WritesCrLfLinesAfterTheSignature)
{
    TScratchFolder folder;
    const std::string name = folder / "list.txt";
    TRef<IStrOut> out = CreateStrOut(name, "VK27WaveList");
    ASSERT_TRUE(out);
    EXPECT_TRUE(out->WriteLine("a.wav"));
    // An empty line is written as a bare CR LF.
    EXPECT_TRUE(out->WriteLine(""));
    EXPECT_TRUE(out->WriteLine("  range=20.000000"));
    EXPECT_TRUE(out->Close());
    EXPECT_TRUE(out->Close()); // the same answer again
    EXPECT_FALSE(out->WriteLine("late"));
    EXPECT_EQ(ReadBytes(name), "VK27WaveList\r\na.wav\r\n\r\n  range=20.000000\r\n");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"list.txt"});

    // An empty signature writes no first line at all.
    TRef<IStrOut> bare = CreateStrOut(folder / "bare.txt", "");
    ASSERT_TRUE(bare);
    bare->WriteLine("1\t2");
    bare.Reset(); // destruction closes
    EXPECT_EQ(ReadBytes(folder / "bare.txt"), "1\t2\r\n");
}

TEST(StrOut, ReplacesTheOldFileOnlyWhenClosed)
{
    TScratchFolder folder;
    const std::string name = folder / "VK27.pre";
    WriteBytes(name, kOld);
    ASSERT_EQ(chmod(name.c_str(), 0640), 0);
    // Held open across the replacement, as a program may still be reading the list it is about to
    // save.
    TRef<IStrIn> reader = OpenStrIn(name, "VK27PresetList");
    ASSERT_TRUE(reader);

    TRef<IStrOut> out = CreateStrOut(name, "VK27PresetList");
    ASSERT_TRUE(out);
    for (int i = 0; i < 5000; ++i)
        ASSERT_TRUE(out->WriteLine("line"));
    // Still the old text while the new one is written (a reader of it may still be at work).
    EXPECT_EQ(ReadBytes(name), kOld);
    ASSERT_TRUE(out->Close());
    const std::string written = ReadBytes(name);
    EXPECT_EQ(written.substr(0, 22), "VK27PresetList\r\nline\r\n");
    // The signature line takes 16 bytes, and each "line" with its CR LF takes 6.
    EXPECT_EQ(written.size(), 16u + 5000u * 6u);
    struct stat info {};
    ASSERT_EQ(stat(name.c_str(), &info), 0);
    // The new file must take over the permissions of the one it replaces.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"VK27.pre"});
}

TEST(StrOut, AFailedWriteLeavesTheOldFileByteForByte)
{
    TScratchFolder folder;
    const std::string name = folder / "VK27.pre";
    WriteBytes(name, kOld);
    {
        TFileSizeLimit limit(4096);
        ASSERT_TRUE(limit.Active);
        TRef<IStrOut> out = CreateStrOut(name, "VK27PresetList");
        ASSERT_TRUE(out);
        bool failed = false;
        // Each line takes 25 bytes, so 2000 of them come to 50000. The 4096-byte limit is thus met
        // inside the loop even if lines are buffered first.
        for (int i = 0; i < 2000 && !failed; ++i)
            failed = !out->WriteLine("        range=20.000000");
        EXPECT_TRUE(failed);
        EXPECT_FALSE(out->WriteLine("x")); // the failure stays
        EXPECT_FALSE(out->Close());
    }
    EXPECT_EQ(ReadBytes(name), kOld);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"VK27.pre"});

    // Lines still in the buffer when the limit bites are reported by Close.
    {
        // Eight bytes do not hold even the 16-byte signature line. WriteLine still succeeds
        // because nothing has reached the file yet, so callers must check Close as well.
        TFileSizeLimit limit(8);
        TRef<IStrOut> out = CreateStrOut(name, "VK27PresetList");
        ASSERT_TRUE(out);
        EXPECT_TRUE(out->WriteLine("short"));
        EXPECT_FALSE(out->Close());
    }
    EXPECT_EQ(ReadBytes(name), kOld);
}

TEST(StrOut, AFileThatCannotBeCreatedGivesNothing)
{
    TScratchFolder folder;
    WriteBytes(folder / "plain", "not a folder");
    // Here a plain file stands where a folder is needed; the last check shows that it was not
    // altered.
    EXPECT_FALSE(CreateStrOut(folder / "plain/list.txt", "VK27WaveList"));
    EXPECT_FALSE(CreateStrOut(folder / "missing/list.txt", "VK27WaveList"));
    EXPECT_FALSE(CreateStrOut(folder.Path.string(), "VK27WaveList"));
    EXPECT_FALSE(CreateStrOut("", "VK27WaveList"));
    EXPECT_EQ(ReadBytes(folder / "plain"), "not a folder");
}

TEST(StrOut, ALinkedFileIsReplacedAndTheLinkKept)
{
    TScratchFolder folder;
    WriteBytes(folder / "real.txt", kOld);
    // The target is relative, so it has to be resolved from the link's own folder and not from the
    // current directory.
    ASSERT_EQ(symlink("real.txt", (folder / "link.txt").c_str()), 0);
    TRef<IStrOut> out = CreateStrOut(folder / "link.txt", "VK27PresetList");
    ASSERT_TRUE(out);
    out->WriteLine("new");
    ASSERT_TRUE(out->Close());
    struct stat info {};
    // lstat looks at the link itself, where stat would follow it and report the target.
    ASSERT_EQ(lstat((folder / "link.txt").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(ReadBytes(folder / "real.txt"), "VK27PresetList\r\nnew\r\n");
}

TEST(StrOut, APipeIsWrittenIntoNotReplaced)
{
    TScratchFolder folder;
    const std::string name = folder / "pipe";
    ASSERT_EQ(mkfifo(name.c_str(), 0600), 0);
    // No reader: the writer does not wait for one.
    EXPECT_FALSE(CreateStrOut(name, "VK27WaveList"));

    // Without O_NONBLOCK this open would wait for a writer. Once it is open, the pipe has a reader
    // and CreateStrOut can succeed.
    const int reader = open(name.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    TRef<IStrOut> out = CreateStrOut(name, "VK27WaveList");
    ASSERT_TRUE(out);
    EXPECT_TRUE(out->WriteLine("a.wav"));
    EXPECT_TRUE(out->Close());
    char bytes[64] = {};
    const ssize_t n = read(reader, bytes, sizeof bytes);
    close(reader);
    // A failed read returns -1; raising it to 0 gives an empty string and a plain mismatch instead
    // of a huge length.
    EXPECT_EQ(std::string(bytes, static_cast<std::size_t>(std::max<ssize_t>(n, 0))),
              "VK27WaveList\r\na.wav\r\n");
    struct stat info {};
    ASSERT_EQ(lstat(name.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"pipe"});
}

} // namespace
} // namespace vk27
