// The formant files: .fbw lines written, read and written again byte for byte, fields missing,
// clamped or out of time; predictors rebuilt from the channel; long .gpl lines, the three .gpl
// values through a recomputation, edited and erased formants in the .gpl polynomial, rewrites,
// the file a wave's formants go to, and the command line's switches.
#include "spectral/FFBFiles.h"

#include "shell/cli/CliFormants.h"
#include "spectral/FFBList.h"
#include "tests/ScratchFolder.h"
#include "tests/spectral/VowelImage.h"
#include "tests/wavefile/WaveBytes.h"
#include "text/Numbers.h"
#include "wavefile/ByteStream.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace vk27 {
namespace {

using test::ImageOf;
using test::Vowel;

// Reads in binary so that CR LF stays visible to the byte comparisons. A file that cannot be
// opened gives an empty string.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream is a temporary: it replaces any earlier content and is closed at the end of the
// statement, so the file can be read at once.
void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Gives each test a fresh list attached to a synthetic vowel at 0.1 ms per sample, so a time in ms
// times ten is a sample number, and a scratch folder for the files.
class FFBFilesTest : public testing::Test {
protected:
    void SetUp() override
    {
        Channel = ImageOf(Vowel(10000.0, 1.0, 120.0, 120.0), 0.1);
        List.Attach(Channel.Get());
    }
    // Writes the text to one fixed name, reads it into the list and completes the reading, so that
    // the records can be examined on return. A second call overwrites the file and replaces the
    // list's content, which lets a test feed back what it has just saved.
    bool Open(const std::string& text, bool gpl = false)
    {
        WriteText(Folder / "in", text);
        std::int32_t order = 0;
        const bool opened = gpl ? List.OpenGpl(Folder / "in", order) : List.OpenFbw(Folder / "in", order);
        Order = order;
        List.Complete();
        return opened;
    }
    // Collects the list's own records in list order, without owning them. Call it again after an
    // operation that replaces records, since the earlier pointers may no longer be valid.
    std::vector<const TFFBFrame*> Records() const
    {
        std::vector<const TFFBFrame*> records;
        for (const TFFBFrame* r = List.GetFirst(); r != nullptr; r = r->Next)
            records.push_back(r);
        return records;
    }

    TScratchFolder Folder;
    TRef<TWaveImg> Channel;
    // Declared after Channel and so destroyed before it: the list goes while the channel it is
    // attached to still exists.
    TFFBList List;
    std::int32_t Order = 0;
};

TEST_F(FFBFilesTest, FbwWrittenReadAndWrittenAgainIsTheSame)
{
    // The first line states the list's order; a line of another order has an eighth field; a line
    // with a time only has no frame; blanks or tabs between fields, CR LF or LF ends.
    const std::string text = "10.000\t0.500\t1.500\t2.500\t-20.0\t8.000\t14\r\n"
                             "18.000 0.510  1.510\t2.510\t-21.5\t8.000\t1\t20\n"
                             "26.000\t0.520\t1.520\t2.520\t-22.0\t8.000\t1\r\n"
                             "30.000\r\n"
                             "34.000\t0.530\t1.530\t2.530\t-23.0\t8.000\t0\r\n";
    ASSERT_TRUE(Open(text));
    EXPECT_EQ(Order, 14);
    EXPECT_EQ(List.GetOrder(), 14);
    ASSERT_TRUE(List.SaveFbw(Folder / "a.fbw"));
    const std::string written = ReadText(Folder / "a.fbw");
    // Saving brings the mixed input to one form: tabs between fields and CR LF at each end. The
    // line with only a time is filled up with zeros and a level of -100.0. The eighth field stays
    // only where the order differs from the list's 14.
    EXPECT_EQ(written, "10.000\t0.500\t1.500\t2.500\t-20.0\t8.000\t14\r\n"
                       "18.000\t0.510\t1.510\t2.510\t-21.5\t8.000\t1\t20\r\n"
                       "26.000\t0.520\t1.520\t2.520\t-22.0\t8.000\t1\r\n"
                       "30.000\t0.000\t0.000\t0.000\t-100.0\t0.000\t0\r\n"
                       "34.000\t0.530\t1.530\t2.530\t-23.0\t8.000\t0\r\n");
    // The first input mixes separators and cannot match byte for byte, so the round trip is judged
    // on the normalized text.
    ASSERT_TRUE(Open(written));
    ASSERT_TRUE(List.SaveFbw(Folder / "b.fbw"));
    EXPECT_EQ(ReadText(Folder / "b.fbw"), written);

    const auto records = Records();
    ASSERT_EQ(records.size(), 5u);
    // In the second line the seventh field, 1, is the averaging width and the eighth, 20, the
    // order; in the first line the seventh field is the list's order instead.
    EXPECT_EQ(records[1]->LpcOrder, 20);
    EXPECT_EQ(records[1]->AvgWidth, 1);
    EXPECT_EQ(records[3]->FrameLength, 0);
    EXPECT_EQ(records[3]->LevelDb, -100.f);
    for (const TFFBFrame* r : records) {
        // The file's formants are both the computed and the final ones; the pole pairs come from
        // the channel again.
        EXPECT_EQ(r->F1Initial, r->F1);
        EXPECT_EQ(r->F3Initial, r->F3);
        // Pole pairs are expected exactly where there is a frame: the line holding only 30.000 has
        // length 0 and so none.
        EXPECT_EQ(r->PoleCount > 0, r->FrameLength > 0);
    }
    // Neither reading nor saving counts as an edit.
    EXPECT_FALSE(List.IsModified());
}

// Reads one saved file twice, once with the default setting and once serially, and expects the
// same pole values from both.
TEST_F(FFBFilesTest, FbwReadOnTheComputeThreadEqualsTheSerialReading)
{
    // A computed list, smoothed in part so that some records average their neighbours.
    List.StartCompute(14);
    // The smoothing works on finished records, so the computation is completed first. Samples 3000
    // to 6000 are 300 to 600 ms.
    List.Complete();
    List.SmoothRange(3000, 6000, 14);
    // SmoothRange only sets up the run; StepRun carries it out and returns false once nothing is
    // left.
    while (List.StepRun()) {
    }
    ASSERT_TRUE(List.SaveFbw(Folder / "a.fbw"));
    // Indexed by the bool of the loop below: 0 holds the threaded reading, 1 the serial one.
    std::vector<std::vector<float>> values[2];
    for (const bool serial : {false, true}) {
        TFFBList list;
        list.SetSerial(serial);
        list.Attach(Channel.Get());
        std::int32_t order = 0;
        ASSERT_TRUE(list.OpenFbw(Folder / "a.fbw", order));
        list.Complete();
        for (const TFFBFrame* r = list.GetFirst(); r != nullptr; r = r->Next)
            values[serial].push_back(r->Values);
    }
    // Two empty results would also be equal, so a minimum number of records is required first.
    ASSERT_GT(values[0].size(), 50u);
    // Compared exactly, without a tolerance: the way of reading must not change a single value.
    EXPECT_EQ(values[0], values[1]);
}

// Of the six lines three become records, those at 10, 20 and 30 ms. The two that go back in time
// and the one past the channel's end are dropped.
TEST_F(FFBFilesTest, FbwFieldsOutOfRangeAreClampedAndBackwardLinesSkipped)
{
    const std::string text = "10.000\t0.500\t1.500\t2.500\t-20.0\t8.000\t1000\r\n"
                             "-5.000\t0.500\t1.500\t2.500\t-20.0\t8.000\t0\r\n" // back in time
                             "20.000\t0.500\t1.500\t2.500\t-20.0\t8.000\t999\t-3\r\n"
                             "15.000\t0.500\t1.500\t2.500\t-20.0\t8.000\t0\r\n"    // back in time
                             "30.000\t0.5x\r\n"                                    // stops at the bad field
                             "1200.000\t0.500\t1.500\t2.500\t-20.0\t8.000\t0\r\n"; // past the end
    ASSERT_TRUE(Open(text));
    // The first line's 1000 is cut to the upper limit of 256.
    EXPECT_EQ(Order, 256);
    const auto records = Records();
    ASSERT_EQ(records.size(), 3u);
    // 20.000 ms at 0.1 ms per sample is sample 200.
    EXPECT_EQ(records[1]->FrameStart, 200);
    EXPECT_EQ(records[1]->AvgWidth, 256);
    // The line's own order, -3, is unusable; the record ends up with 256, which is also the list's
    // order.
    EXPECT_EQ(records[1]->LpcOrder, 256);
    EXPECT_EQ(records[2]->FrameStart, 300);
    // The bad field 0.5x is not taken as 0.5: the record is kept for its time, with F1 at zero and
    // the level at -100.
    EXPECT_EQ(records[2]->F1, 0.f);
    EXPECT_EQ(records[2]->LevelDb, -100.f);

    std::int32_t order = 0;
    EXPECT_FALSE(List.OpenFbw(Folder / "missing.fbw", order));
    // A failed open also empties the list: the three records read before are gone.
    EXPECT_EQ(List.GetFirst(), nullptr);
    EXPECT_FALSE(List.OpenFbw(Folder.Path.string(), order)); // a folder
}

TEST_F(FFBFilesTest, GplLineOfOrder48ReadsBackWhole)
{
    // A frame of order 48 at 44.1 kHz: 24 pole pairs spread up to 21 kHz.
    TRef<TWaveImg> channel = ImageOf(std::vector<float>(44100, 0.f), 1000.0 / 44100);
    const double dt = 1000.0 / 44100;
    TFFBFrame frame(48, 48);
    frame.FrameStart = 4000;
    frame.FrameLength = 300;
    frame.PoleCount = 24;
    // Values holds the pairs as frequency and bandwidth in kHz, side by side. The last pair, i =
    // 23, lies at 0.5 + 0.85 * 23 = 20.05 kHz, still below half the sampling rate.
    for (std::size_t i = 0; i < 24; ++i) {
        frame.Values[2 * i] = static_cast<float>(0.5 + 0.85 * static_cast<double>(i));
        frame.Values[2 * i + 1] = static_cast<float>(0.08 + 0.01 * static_cast<double>(i));
    }
    const std::string line = GplLine(frame, dt);
    // The test is about long lines, so it first makes sure that this one exceeds 256 characters.
    ASSERT_GT(line.size(), 256u);
    TFFBList list;
    list.Attach(channel.Get());
    WriteText(Folder / "in.gpl", line + "\r\n");
    std::int32_t order = 0;
    ASSERT_TRUE(list.OpenGpl(Folder / "in.gpl", order));
    // 1 / interval is 44.1, which rounds to 44 and gives 46. This is the list's order; the record
    // keeps the 48 of its own line, as checked below.
    EXPECT_EQ(order, 46); // round(1 / interval) + 2
    list.Complete();
    const TFFBFrame* back = list.GetFirst();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->LpcOrder, 48);
    EXPECT_EQ(back->PoleCount, 24);
    EXPECT_NEAR(back->F1, 0.5, 0.005);
    // Written again, the same 48 ratios to their decimals.
    std::istringstream a(line), b(GplLine(*back, dt));
    int fields = 0;
    // Stops as soon as either line runs out, so a shortened line shows only in the count that
    // follows.
    for (double x = 0, y = 0; a >> x && b >> y; ++fields)
        EXPECT_NEAR(x, y, 0.011) << fields;
    // 52 is the time, the three values and the 48 ratios.
    EXPECT_EQ(fields, 52);
}

// Recomputing replaces the predictors but must carry the three values of each epoch over to the
// new records.
TEST_F(FFBFilesTest, GplValuesSurviveARecomputation)
{
    // Epochs 8 ms apart, then one 30 ms later (a 20 ms frame), each with its three values.
    std::string text;
    // The epochs fall at 50, 58, 66, 74 and 82 ms; the sixth gets 22 ms extra and lands at 112.
    // The second value is the line's index, so values moved to a wrong record would be noticed.
    for (int i = 0; i < 6; ++i)
        text += FormatReal(50.0 + 8.0 * i + (i == 5 ? 22.0 : 0.0), 0, 3) + "\t1.250\t" + std::to_string(i) +
                ".000\t-3.500\t-4.0\t0.7\t0.2\t-1.8\r\n";
    ASSERT_TRUE(Open(text, true));
    auto records = Records();
    ASSERT_EQ(records.size(), 6u);
    EXPECT_EQ(records[0]->FrameLength, 80);
    // The epoch at 50 ms is sample 500; the frame of 80 samples begins 20 samples, a quarter of
    // its length, before it.
    EXPECT_EQ(records[0]->FrameStart, 500 - 20);
    // The last epoch is 300 samples after the one before, but its frame is only 200 long.
    EXPECT_EQ(records[5]->FrameLength, 200);
    EXPECT_EQ(records[4]->FrameLength, 80); // its next epoch is 30 ms away: the previous one's distance
    // Each line carries four ratios after its three values, and their number gives the order.
    EXPECT_EQ(records[2]->LpcOrder, 4);
    // The order of calls matters: BeginReplace keeps a backup of the range, RecomputeRange sets up
    // the run, StepRun works through it, and EndReplace(true) keeps the new records and drops the
    // old ones.
    List.BeginReplace(0, 10000, 14);
    List.RecomputeRange(0, 10000, 14);
    while (List.StepRun()) {
    }
    List.EndReplace(true);
    // Fetched again because the pointers taken before the replacement refer to records that are
    // gone.
    records = Records();
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i]->Param1, 1.25f);
        EXPECT_EQ(records[i]->Param2, static_cast<float>(i));
        EXPECT_EQ(records[i]->Param3, -3.5f);
        // The order went from 4 to 14, which shows that the records really were recomputed and not
        // just left alone.
        EXPECT_EQ(records[i]->LpcOrder, 14);
    }
    ASSERT_TRUE(List.SaveGpl(Folder / "b.gpl"));
    // The first 26 characters are the time and the three values; the ratios after them have
    // changed and are not compared.
    EXPECT_EQ(ReadText(Folder / "b.gpl").substr(0, 26), "50.000\t1.250\t0.000\t-3.500\t");
}

// Saving to .gpl builds the polynomial from the pole pairs, so an edited formant has to show up
// there although only F1 was changed.
TEST_F(FFBFilesTest, EditedFormantsMoveTheirPairsAndErasedOnesLeaveThem)
{
    List.StartCompute(14);
    List.Complete();
    TFFBFrame* r = List.FindFirst(5000, 5000);
    ASSERT_NE(r, nullptr);
    // Zero means an erased formant, so the test needs a record whose F1 was found.
    ASSERT_GT(r->F1, 0.f);
    const double dt = List.GetSampleIntervalMs();
    const std::string original = GplLine(*r, dt);
    const float f1 = r->F1;
    r->F1 = 0.f; // erased: the pair stays where it was
    EXPECT_EQ(GplLine(*r, dt), original);
    r->F1 = f1 + 0.1f;
    const std::string edited = GplLine(*r, dt);
    EXPECT_NE(edited, original);
    // Read back, the polynomial has its first formant at the edited value.
    auto reader = TFFBOpenGPL::FromText(edited, Channel.Get());
    // The edited line is read into a second list on the same channel, leaving the first list and
    // its edited record untouched.
    TFFBList back;
    back.Attach(Channel.Get());
    back.Install(std::move(reader), 14);
    back.Complete();
    ASSERT_NE(back.GetFirst(), nullptr);
    // Formants are in kHz, so the edit moved F1 by 100 Hz and the value read back may be off by 2
    // Hz.
    EXPECT_NEAR(back.GetFirst()->F1, f1 + 0.1f, 0.002);
}

// A save that fails must keep the list marked as modified, and one that succeeds must leave no
// helper file behind.
TEST_F(FFBFilesTest, SavesReplaceTheFileWholeOrNotAtAll)
{
    List.StartCompute(14);
    List.Complete();
    // The edit sets the modified flag that the saves below are checked against.
    List.EditAt(5000, 0.6f, 1.6f, 2.6f, false);
    ASSERT_TRUE(List.IsModified());
    EXPECT_FALSE(List.SaveFbw(Folder / "no-such-folder/a.fbw"));
    EXPECT_TRUE(List.IsModified());
    WriteText(Folder / "a.fbw", "old");
    ASSERT_TRUE(List.SaveFbw(Folder / "a.fbw"));
    EXPECT_FALSE(List.IsModified());
    // The file must now begin with a time; the earlier content began with a letter.
    EXPECT_EQ(ReadText(Folder / "a.fbw").substr(0, 1).find_first_of("0123456789"), 0u);
    // Only the file itself is left in the folder.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(Folder.Path))
        ++entries;
    EXPECT_EQ(entries, 1);
    TFFBList empty;
    empty.Attach(Channel.Get());
    // A list without records has nothing to save, and the call reports that as a failure.
    EXPECT_FALSE(empty.SaveFbw(Folder / "b.fbw"));
}

// Only the extension of the wave's name is replaced, and its case is part of the result: .gpl in
// lower case, .FBW in upper case.
TEST(FFBFileName, TheVocPresetKeepsGplBesideTheWave)
{
    const TFormantFile voc = FormantFileOf("/data/s1/wave.wav", "voc");
    EXPECT_EQ(voc.Name, "/data/s1/wave.gpl");
    EXPECT_TRUE(voc.Gpl);
    const TFormantFile other = FormantFileOf("/data/s1/wave.wav", "speech");
    EXPECT_EQ(other.Name, "/data/s1/wave.FBW");
    EXPECT_FALSE(other.Gpl);
}

// Takes the formants through the command line: computed once and written in both formats, then
// read back in place of a computation.
TEST(FFBFilesCli, WrittenFilesReadBackAsTheComputedFrames)
{
    TScratchFolder folder;
    const std::vector<float> v = Vowel(10000.0, 1.0, 110.0, 250.0);
    std::vector<std::int16_t> words(v.size());
    // The samples are scaled by 8000, so 0.5 becomes 4000, and clamped before the cast, since a
    // value outside 16 bits would not survive it.
    for (std::size_t i = 0; i < v.size(); ++i)
        words[i] = static_cast<std::int16_t>(std::lround(std::clamp(v[i] * 8000.0f, -32767.f, 32767.f)));
    // The wave exists only in memory, while the formant files are written to the scratch folder on
    // disk.
    TMemoryOpener files;
    THeaderTemplates templates;
    files.Add("vowel.wav", test::WaveBlock({"NSAMP=" + std::to_string(words.size()), "NCHAN=1",
                                            "sample_ms=0.1", "CH=1", "CHname=mic", "range=1"}) +
                               test::Words(words));
    // Returns the exit code and passes on the standard output; the error text is collected but not
    // examined.
    const auto run = [&](std::vector<std::string_view> args, std::string& out) {
        std::ostringstream o, e;
        const int code = RunFormants(args, o, e, TWaveReadEnv{&files, &templates}, nullptr);
        out = o.str();
        return code;
    };
    const std::string fbw = folder / "v.fbw", gpl = folder / "v.gpl";
    std::string computed, fromFbw, fromGpl, again;
    ASSERT_EQ(run({"vowel.wav", "--fbw", fbw, "--gpl", gpl}, computed), 0);
    // Makes sure that there is real output, or the comparison with the reread text would prove
    // little.
    ASSERT_GT(computed.size(), 1000u);
    ASSERT_EQ(run({"vowel.wav", "--read", fbw, "--fbw", folder / "w.fbw"}, fromFbw), 0);
    // The text printed from the .fbw file must equal the computed one completely; for the .gpl
    // file below only a fair amount of output is asked for.
    EXPECT_EQ(fromFbw, computed);
    EXPECT_EQ(ReadText(folder / "w.fbw"), ReadText(fbw));
    ASSERT_EQ(run({"vowel.wav", "--read", gpl}, fromGpl), 0);
    EXPECT_GT(fromGpl.size(), 500u);
    // A file that cannot be read or written gives code 1; --read without a name after it is a
    // usage error and gives 2.
    EXPECT_EQ(run({"vowel.wav", "--read", folder / "none.fbw"}, again), 1);
    EXPECT_EQ(run({"vowel.wav", "--fbw", folder / "none/x.fbw"}, again), 1);
    EXPECT_EQ(run({"vowel.wav", "--read"}, again), 2);
}

} // namespace
} // namespace vk27
