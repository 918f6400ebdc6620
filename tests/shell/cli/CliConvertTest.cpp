// vk27-cli convert over the sox-made fixtures: every writable format read back as the
// original, a file converted onto itself, and the argument errors.
#include "shell/cli/CliConvert.h"

#include "shell/cli/CliCommands.h"
#include "tests/ScratchFolder.h"
#include "tests/wavefile/FakeSet.h"
#include "tests/wavefile/WaveBytes.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace vk27 {
namespace {

// Run writes and Channels reads back, both through the same Env, so the tests compare samples
// rather than the bytes of files.
class CliConvertTest : public testing::Test {
protected:
    std::string Fixture(const std::string& name) { return std::string(VK27_WAVEFILE_FIXTURES) + "/" + name; }
    std::string Path(const std::string& name) { return Folder / name; }

    struct TRun {
        int Code;
        std::string Err;
    };
    // Takes its own copy of args because RunConvert gets views into those strings. What goes to
    // out is dropped.
    TRun Run(std::vector<std::string> args)
    {
        std::vector<std::string_view> views(args.begin(), args.end());
        std::ostringstream out, err;
        const int code = RunConvert(views, out, err, Env);
        return {code, err.str()};
    }
    // Gives one list of samples for each channel, the channels counted from 1 in the set. A file
    // that does not open gives an empty list, not a failure.
    std::vector<std::vector<std::int16_t>> Channels(const std::string& name)
    {
        TRef<test::TFakeSet> set(New<test::TFakeSet>());
        std::vector<std::vector<std::int16_t>> out;
        if (OpenWaveByName(set.Get(), name, Env) <= 0)
            return out;
        for (std::int32_t c = 1; c <= set->GetChannelCount(); ++c)
            out.push_back(test::PullAll(*set->Wave(c).Pipe));
        return out;
    }

    TScratchFolder Folder; // its own per test: the tests run side by side
    TFileOpener Files;
    THeaderTemplates Templates;
    TWaveReadEnv Env{&Files, &Templates};
};

TEST_F(CliConvertTest, EveryFormatKeepsTheSamples)
{
    const auto original = Channels(Fixture("riff16_stereo.wav"));
    // Makes sure that the file was read: two empty lists would also compare equal below.
    ASSERT_EQ(original.size(), 2u);
    for (const char* format : {"0", "2", "3"}) {
        SCOPED_TRACE(format);
        const std::string out = Path(std::string("out") + format + ".wav");
        const TRun run = Run({Fixture("riff16_stereo.wav"), out, "--format", format});
        ASSERT_EQ(run.Code, 0) << run.Err;
        // RIFF gives back the 15-bit samples with the low bit it added as 0.
        EXPECT_EQ(Channels(out), original);
    }
    ASSERT_EQ(Run({Fixture("sphere_le.wav"), Path("s.raw"), "--format", "4"}).Code, 0);
    // 640 samples of two bytes make 1280 bytes, which leaves no room for a header.
    EXPECT_EQ(std::filesystem::file_size(Path("s.raw")), 640u * 2u);
}

TEST_F(CliConvertTest, ConvertingAFileOntoItselfKeepsItsSamples)
{
    std::filesystem::copy_file(Fixture("riff16_mono.wav"), Path("self.wav"));
    // Read before the run, since the run replaces the file.
    const auto before = Channels(Path("self.wav"));
    ASSERT_EQ(Run({Path("self.wav"), Path("self.wav"), "--format", "0"}).Code, 0);
    EXPECT_EQ(Channels(Path("self.wav")), before);
}

TEST_F(CliConvertTest, BadArgumentsAndFiles)
{
    EXPECT_EQ(Run({}).Code, 2);
    // From here on the format is missing, out of range, without its value, and then given with one
    // file too many. Such errors end with 2.
    EXPECT_EQ(Run({Fixture("riff16_mono.wav"), Path("x.wav")}).Code, 2);
    EXPECT_EQ(Run({Fixture("riff16_mono.wav"), Path("x.wav"), "--format", "5"}).Code, 2);
    EXPECT_EQ(Run({Fixture("riff16_mono.wav"), Path("x.wav"), "--format"}).Code, 2);
    EXPECT_EQ(Run({Fixture("riff16_mono.wav"), Path("x.wav"), Path("y.wav"), "--format", "0"}).Code, 2);
    // The arguments are good now and the input is a shell script, so the failure is the file's and
    // the code 1.
    const TRun ulaw = Run({Fixture("make_foreign_fixtures.sh"), Path("x.wav"), "--format", "0"});
    EXPECT_EQ(ulaw.Code, 1);
    EXPECT_NE(ulaw.Err.find("not a sound file"), std::string::npos);
    const TRun missing = Run({Fixture("riff16_mono.wav"), Path("no/such/folder/x.wav"), "--format", "2"});
    EXPECT_EQ(missing.Code, 1);
    EXPECT_EQ(missing.Err, "vk27-cli convert: " + Path("no/such/folder/x.wav") +
                               ": Unable to write: No such file or directory\n");
    // Several runs above name this output, and none may leave it behind.
    EXPECT_FALSE(std::filesystem::exists(Path("x.wav")));
}

TEST_F(CliConvertTest, AChannelWithoutMemoryIsRefusedBeforeAnythingIsWritten)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit leaves";
#else
    // Two channels of 16 MB of samples each; the limit leaves room for one of them.
    constexpr std::int32_t kFrames = 8 << 20;
    const std::string name = Path("two.wav");
    {
        std::ofstream file(name, std::ios::binary);
        // 2 * kFrames is 16777216 samples, both channels together, or 32 MB. The block closes the
        // file, so all of it is written before it is read.
        file << test::WaveBlock({"NCHAN=2"}) << test::Words(test::Ramp(2 * kFrames));
    }
    const std::string out = Path("out.wav");
    // Called only in the child that EXPECT_EXIT makes, so the limit ends with that child and does
    // not bind the later tests.
    const auto convertUnderLimit = [&] {
        std::ifstream statm("/proc/self/statm");
        std::size_t pages = 0;
        statm >> pages;
        // The first number of statm is the size of the process in pages, taken as 4096 bytes. 24
        // MB on top of it hold one channel of 16 MB but not two, which need 32 MB.
        const rlim_t limit = static_cast<rlim_t>(pages) * 4096 + (rlim_t{24} << 20);
        const rlimit asLimit{limit, limit};
        setrlimit(RLIMIT_AS, &asLimit);
        const TRun run = Run({name, out, "--format", "0"});
        // EXPECT_EXIT looks for its message in what the child writes to stderr.
        std::fputs(run.Err.c_str(), stderr);
        return run.Code == 1 && !std::filesystem::exists(out) ? 0 : 2;
    };
    EXPECT_EXIT(std::exit(convertUnderLimit()), testing::ExitedWithCode(0),
                "not enough memory for the samples of channel 2");
#endif
}

TEST_F(CliConvertTest, FilesOnlyLibsndfileReadsConvertAsTheyRead)
{
    // Through the set and its images, as the window fills them, not only through the reader.
    for (const char* name : {"decoded/flac24_stereo_16k.flac", "decoded/ext16_3ch_8k.wav"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(Run({Fixture(name), Path("out.wav"), "--format", "0"}).Code, 0);
        EXPECT_EQ(Channels(Path("out.wav")), Channels(Fixture(name)));
    }
}

TEST_F(CliConvertTest, DataThatFailsAfterTheFileOpenedIsToldAndEndsWithOne)
{
    // A FLAC cut short: its header promises 800 samples that are no longer there.
    std::ifstream in(Fixture("decoded/flac24_stereo_16k.flac"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The unnamed stream closes at the end of the statement, so the half file is complete on the
    // disk before it is opened.
    std::ofstream(Path("cut.flac"), std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    const std::vector<std::string> args = {"convert", Path("cut.flac"), Path("out.wav"), "--format", "2"};
    const std::vector<std::string_view> views(args.begin(), args.end());
    std::ostringstream out, err;
    EXPECT_EQ(RunCli(views, out, err), 1);
    EXPECT_NE(err.str().find("vk27-cli convert: " + Path("cut.flac") +
                             ": the data of channel 1 fails after sample"),
              std::string::npos)
        << err.str();
    // The failure in channel 1 must not keep channel 2 from being told.
    EXPECT_NE(err.str().find("the data of channel 2 fails"), std::string::npos) << "each channel once";
}

} // namespace
} // namespace vk27
