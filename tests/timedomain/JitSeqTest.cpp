#include "timedomain/JitSeq.h"

#include "tests/ScratchFolder.h"
#include "tests/wavefile/WaveBytes.h"
#include "wavefile/WFileLst.h"
#include "wavefile/WaveFileReader.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vk27 {
namespace {

const std::string kFixtures = std::string(VK27_TIMEDOMAIN_FIXTURES) + "/jitter/";

std::string ReadAll(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::string& name, const std::string& bytes)
{
    std::ofstream(name, std::ios::binary) << bytes;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find("\r\n", from)) != std::string::npos; from = at + 2)
        lines.push_back(text.substr(from, at - from));
    return lines;
}

/// A set over a wave list of three records; the middle one is silence, in which no period is
/// found.
class JitSeqTest : public testing::Test {
protected:
    JitSeqTest()
    {
        std::filesystem::copy_file(kFixtures + "jitter_1p0.wav", Scratch / "first.wav");
        std::filesystem::copy_file(kFixtures + "jitter_2p0.wav", Scratch / "third.wav");
        const std::vector<std::int16_t> silence(16000, 0);
        WriteAll(Scratch / "second.wav",
                 test::WaveBlock({"NSAMP=16000", "NCHAN=1", "sample_ms=0.0625"}) + test::Words(silence));
        WriteAll(Scratch / "takes.lst", "VK27WaveList\r\n100 900 " + (Scratch / "first.wav") +
                                            "\r\n100 900 " + (Scratch / "second.wav") + "\r\n100 900 " +
                                            (Scratch / "third.wav") + "\r\n");
        Reader = New<TWaveFileReader>(DefaultWaveReadEnv());
        TMultiChPorts ports;
        ports.Reader = Reader.Get();
        TRef<TWaveFileList> list = New<TWaveFileList>(Reader.Get());
        ports.WaveList = list.Get();
        Set = New<TMultiCh>(ports);
        EXPECT_TRUE(Set->OpenWaveList((Scratch / "takes.lst").c_str()));
    }

    TScratchFolder Scratch;
    TRef<TWaveFileReader> Reader;
    TRef<TMultiCh> Set;
};

TEST_F(JitSeqTest, FailedRecordAppendsNothingStale)
{
    TJitSession session(Set.Get(), 1);
    const std::string log = Scratch / "jitter.dat";
    ASSERT_TRUE(session.Compute());
    EXPECT_EQ(session.TimesLine(), "Initl 100.000  Final 900.000 ms");
    ASSERT_TRUE(session.AppendTo(log));
    EXPECT_EQ(session.SequenceStep(log), TJitSession::EStep::Skipped); // the silence
    EXPECT_FALSE(session.HasResult());
    EXPECT_TRUE(session.ClipboardBlock().empty());
    EXPECT_EQ(session.GetFileName(), Scratch / "second.wav");
    EXPECT_TRUE(session.AppendTo(log)); // nothing to append is no failure
    EXPECT_EQ(session.SequenceStep(log), TJitSession::EStep::Appended);
    EXPECT_EQ(session.SequenceStep(log), TJitSession::EStep::Ended);

    const std::vector<std::string> lines = Lines(ReadAll(log));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].ends_with("\t100.000\t900.000\t" + (Scratch / "first.wav")));
    EXPECT_TRUE(lines[1].ends_with("\t100.000\t900.000\t" + (Scratch / "third.wav")));
    // Each line holds its own record's numbers: the designed jitter of 1 % and 2 %.
    EXPECT_NE(lines[0].substr(0, 40), lines[1].substr(0, 40));
}

TEST_F(JitSeqTest, TokensReachTheLogAndAnUnwritableLogFails)
{
    TJitSession session(Set.Get(), 1);
    session.SetTokens(3);
    session.SetPrediction(true);
    ASSERT_TRUE(session.Compute());
    const std::string log = Scratch / "tokens.dat";
    ASSERT_TRUE(session.AppendTo(log));
    const std::vector<std::string> lines = Lines(ReadAll(log));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[0].find("\t\t\tAvg\t100.000"), std::string::npos);
    EXPECT_NE(lines[3].find("\t\t\tStD\t100.000"), std::string::npos);
    const std::string block(session.ClipboardBlock().data());
    EXPECT_TRUE(block.starts_with(Scratch / "first.wav" + "\r\nInitl\t100.000\tFinal\t900.000\tms\r\n"));

    EXPECT_FALSE(session.AppendTo(Scratch / "no such folder/jitter.dat"));
    EXPECT_EQ(session.SequenceStep(Scratch.Path.string()),
              TJitSession::EStep::Skipped); // silence: nothing to write
    EXPECT_EQ(session.SequenceStep(Scratch.Path.string()), TJitSession::EStep::Failed); // a folder is no log
}

TEST_F(JitSeqTest, ChannelBeyondTheSetGivesNoResult)
{
    TJitSession session(Set.Get(), 2);
    EXPECT_FALSE(session.Compute());
    EXPECT_FALSE(session.HasResult());
}

} // namespace
} // namespace vk27
