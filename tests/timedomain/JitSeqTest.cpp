/*
 * Walks a jitter session through three records, of which the middle one is silent, and checks what
 * reaches the log. Compute measures the current record and AppendTo writes its result, while
 * SequenceStep moves on to the next record, measures it and appends it in one go. The expected
 * answers depend on that order, because the silent record is met before the last one. Every test
 * gets its own fixture object, and with it a newly built wave set.
 */
#include "timedomain/JitSeq.h"

#include "tests/timedomain/JitterRecords.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vk27 {
namespace {

class JitSeqTest : public testing::Test, public test::TJitterRecords {
protected:
    // The base class has already opened the list here. EXPECT is used because ASSERT returns from
    // the function, which a constructor does not allow.
    JitSeqTest() { EXPECT_TRUE(Opened); }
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

    const std::vector<std::string> lines = Lines(Read(log));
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
    const std::vector<std::string> lines = Lines(Read(log));
    ASSERT_EQ(lines.size(), 4u);
    // Avg and StD rows leave trk and err empty, hence three tabs in a row before the label.
    EXPECT_NE(lines[0].find("\t\t\tAvg\t100.000"), std::string::npos);
    EXPECT_NE(lines[3].find("\t\t\tStD\t100.000"), std::string::npos);
    // The block ends in a null character, so its data can be read as a C string.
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
