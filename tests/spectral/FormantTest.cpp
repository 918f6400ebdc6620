// Formant frames end to end: the synthetic vowel through the real set, reader and epoch finder,
// the pipeline against the serial path, sequence rules on a scripted finder, frames of a channel
// still recording, order limits and smoothing windows.
#include "shell/cli/CliFormants.h"
#include "spectral/FFBSeq.h"
#include "tests/spectral/SyntheticVowel.h"
#include "tests/wavefile/WaveBytes.h"
#include "wave/MultiCh.h"
#include "wavefile/ByteStream.h"
#include "wavefile/WaveFileReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <gtest/gtest.h>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace vk27 {
namespace {

constexpr double kRateHz = 10000.0;

/// A 120 Hz pulse train through resonators at 500, 1500, 2500 and 3500 Hz, one second at 10 kHz.
std::vector<std::int16_t> Vowel()
{
    const std::vector<double> x = test::SyntheticVowel(
        10000, kRateHz, kRateHz / 120.0, {{500.0, 60.0}, {1500.0, 90.0}, {2500.0, 120.0}, {3500.0, 150.0}});
    double peak = 0.0;
    for (const double v : x)
        peak = std::max(peak, std::fabs(v));
    std::vector<std::int16_t> words(x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        words[i] = static_cast<std::int16_t>(std::lround(x[i] / peak * 16000.0));
    return words;
}

std::string VowelFile()
{
    const std::vector<std::int16_t> words = Vowel();
    return test::WaveBlock({"NSAMP=10000", "NCHAN=1", "sample_ms=0.1", "CH=1", "CHname=mic", "range=1"}) +
           test::Words(words);
}

class FormantFileTest : public testing::Test {
protected:
    void SetUp() override { Files.Add("vowel.wav", VowelFile()); }

    int Run(const std::vector<std::string_view>& args)
    {
        Out.str("");
        Err.str("");
        return RunFormants(args, Out, Err, TWaveReadEnv{&Files, &Templates}, nullptr);
    }

    /// The analysed image of the file's channel, through the real set and reader.
    TRef<IWaveImg> Image()
    {
        Reader = New<TWaveFileReader>(TWaveReadEnv{&Files, &Templates});
        TMultiChPorts ports;
        ports.Reader = Reader.Get();
        Set = New<TMultiCh>(ports);
        EXPECT_TRUE(Set->OpenWave("vowel.wav"));
        return CreateFormantImage(Set->GetChannel(1)->GetImage());
    }

    TMemoryOpener Files;
    THeaderTemplates Templates;
    TRef<TWaveFileReader> Reader;
    TRef<TMultiCh> Set;
    std::ostringstream Out, Err;
};

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

TEST_F(FormantFileTest, VowelFormantsWithinOnePercent)
{
    ASSERT_EQ(Run({"vowel.wav"}), 0) << Err.str();
    std::vector<double> f[3];
    std::istringstream lines(Out.str());
    std::string line;
    int voiced = 0;
    while (std::getline(lines, line)) {
        double v[6] = {};
        std::istringstream fields(line);
        for (double& x : v)
            fields >> x;
        if (v[5] <= 0.0 || v[0] < 50.0 || v[0] > 950.0) // skip the onset and the tail
            continue;
        ++voiced;
        for (int k = 0; k < 3; ++k)
            f[k].push_back(v[1 + k]);
        EXPECT_NEAR(v[5], 1000.0 / 120.0, 0.2) << line;
    }
    ASSERT_GT(voiced, 80);
    const double expected[] = {0.5, 1.5, 2.5};
    for (int k = 0; k < 3; ++k) {
        const double m = Median(f[k]);
        std::string key = "F";
        key += std::to_string(k + 1); // (a concatenated temporary trips a false -Wrestrict in g++ 12)
        RecordProperty(key, std::to_string(m));
        EXPECT_NEAR(m, expected[k], expected[k] * 0.01) << "F" << k + 1;
        int off = 0;
        for (const double x : f[k])
            off += std::fabs(x - expected[k]) > expected[k] * 0.01;
        EXPECT_LE(off, voiced / 10) << "F" << k + 1 << " frames off by more than 1 %";
    }
}

TEST_F(FormantFileTest, PipelinedEqualsSerial)
{
    ASSERT_EQ(Run({"vowel.wav"}), 0);
    const std::string pipelined = Out.str();
    ASSERT_EQ(Run({"vowel.wav", "--serial"}), 0);
    EXPECT_EQ(pipelined, Out.str());
    EXPECT_FALSE(pipelined.empty());

    // Every record the pipeline finished equals the calculator's recomputation of it, bit for bit.
    TRef<IWaveImg> image = Image();
    ASSERT_TRUE(image);
    TFFBCompute compute(image.Get(), 4.0, 0.0, 14, nullptr, true);
    TFFBRun run;
    ASSERT_TRUE(run.Drive(compute));
    ASSERT_EQ(run.Finished().size(), run.Records().size());
    TFFBCalc calc(image.Get(), 4.0, 0.0, 14);
    for (std::size_t i = 0; i < run.Finished().size(); ++i) {
        const TFFBFrame& got = *run.Finished()[i];
        ASSERT_EQ(&got, run.Records()[i].get()) << "handed over out of order";
        TFFBFrame again(got.Capacity(), 14);
        again.FrameStart = got.FrameStart;
        again.FrameLength = got.FrameLength;
        calc.ComputeFrame(again);
        SCOPED_TRACE(i);
        EXPECT_EQ(got.LevelDb, again.LevelDb);
        EXPECT_EQ(got.F1, again.F1);
        EXPECT_EQ(got.F2, again.F2);
        EXPECT_EQ(got.F3, again.F3);
        EXPECT_EQ(got.PoleCount, again.PoleCount);
        EXPECT_EQ(got.Values, again.Values);
    }
}

TEST_F(FormantFileTest, OrdersAreLimited)
{
    for (const int order : {-5, 0, 1, 256, 1000}) {
        SCOPED_TRACE(order);
        const int expected = std::clamp(order, 1, 256);
        const std::string text = std::to_string(order);
        EXPECT_EQ(Run({"vowel.wav", "--order", text}), 0) << Err.str();
        TRef<IWaveImg> image = Image();
        TFFBCompute compute(image.Get(), 4.0, 0.0, order, nullptr, false);
        EXPECT_EQ(compute.FrameOrder, expected);
        TFFBRun run;
        run.Drive(compute);
        for (const TFFBFrame* record : run.Finished()) {
            ASSERT_LE(record->PoleCount * 2 + record->RealCount + record->CoefCount, record->Capacity());
            if (record->FrameLength > 0) {
                EXPECT_EQ(record->LpcOrder, expected);
            }
        }
        TFFBAverage average(image.Get(), 4.0, 0.0, 14);
        average.SetOrder(order);
        EXPECT_EQ(average.GetOrder(), expected);
    }
}

TEST_F(FormantFileTest, ArgumentsRefused)
{
    EXPECT_EQ(Run({}), 2);
    EXPECT_EQ(Run({"vowel.wav", "--order", "x"}), 2);
    EXPECT_EQ(Run({"vowel.wav", "--channel", "2"}), 2);
    EXPECT_EQ(Run({"vowel.wav", "--bogus"}), 2);
    EXPECT_EQ(Run({"missing.wav"}), 1);
}

/// Smoothing over the vowel: the window is symmetric and at most +-25 ms, a window of one at the
/// ends of the run, and a steady vowel keeps its formants.
TEST_F(FormantFileTest, SmoothingWindowIsSymmetricAndBounded)
{
    TRef<IWaveImg> image = Image();
    TFFBCompute compute(image.Get(), 4.0, 0.0, 14, nullptr, false);
    TFFBRun run;
    ASSERT_TRUE(run.Drive(compute));
    const auto& records = run.Records();
    ASSERT_GT(records.size(), 20u);
    // A run over voiced records only, from the 10th to the 30th.
    TFFBFrame* first = records[10].get();
    TFFBFrame* last = records[30].get();
    TFFBAverage average(image.Get(), 4.0, 0.0, 14);
    average.SetSpan(last->SpanStart, first);
    int steps = 0;
    while (average.StepSpan())
        ++steps;
    EXPECT_EQ(steps, 21);
    EXPECT_EQ(first->AvgWidth, 0);
    EXPECT_EQ(last->AvgWidth, 0);
    const double dtMs = image->GetSamplePeriod();
    for (int i = 11; i < 30; ++i) {
        SCOPED_TRACE(i);
        const TFFBFrame& r = *records[static_cast<std::size_t>(i)];
        // The widest symmetric window inside the run whose ends lie within 25 ms (behind: at most,
        // ahead: under).
        int width = 0;
        for (int w = 1; w <= std::min(i - 10, 30 - i); ++w) {
            const double back = (r.FrameStart - records[static_cast<std::size_t>(i - w)]->FrameStart) * dtMs;
            const double ahead = (records[static_cast<std::size_t>(i + w)]->FrameStart - r.FrameStart) * dtMs;
            if (back > 25.0 || ahead >= 25.0)
                break;
            width = w;
        }
        EXPECT_EQ(r.AvgWidth, width);
        EXPECT_GE(r.AvgWidth, 1);
        EXPECT_NEAR(r.F1, 0.5, 0.005);
        EXPECT_NEAR(r.F2, 1.5, 0.015);
        EXPECT_NEAR(r.F3, 2.5, 0.025);
    }
}

/// A finder that hands out a script of epochs (position, period), a few per call.
class TScriptFinder : public IEpochFinder {
public:
    struct TEpoch {
        std::int32_t Pos;
        std::int32_t Period;
    };
    explicit TScriptFinder(std::vector<TEpoch> epochs) : Epochs(std::move(epochs)) {}
    void GetDescriptor(IWaveDescriptorC** descriptor) override { *descriptor = nullptr; }
    void Connect(IWaveSourceC*) override {}
    bool FindNext(std::int32_t* start, std::int32_t* length, double* f0Hz, std::int32_t* segStart,
                  std::int32_t* segLength) override
    {
        if (Next >= Epochs.size())
            return false;
        *start = Epochs[Next].Pos;
        *length = Epochs[Next].Period;
        *f0Hz = 0.0;
        *segStart = *segLength = 0;
        ++Next;
        return true;
    }
    bool AtEnd() override { return Next >= Epochs.size(); }

private:
    std::vector<TEpoch> Epochs;
    std::size_t Next = 0;
};

/// A channel in memory whose filled count grows only when the test says so, as a recording does.
class TGrowingImage : public IWaveImg {
public:
    explicit TGrowingImage(std::int32_t count) : Samples(static_cast<std::size_t>(count), 0.25f) {}
    void GetUnits(char*, std::int32_t) override {}
    void GetFileName(char*, std::int32_t) override {}
    void GetChannelName(char*, std::int32_t) override {}
    void GetPresetName(char*, std::int32_t) override {}
    double GetSamplePeriod() override { return 0.1; }
    double GetStartTime() override { return 0.0; }
    double GetRange() override { return 1.0; }
    double GetOffset() override { return 0.0; }
    std::int32_t GetLog2Range() override { return 0; }
    std::int32_t GetFilled() override { return Filled; }
    std::int32_t GetCount() override { return static_cast<std::int32_t>(Samples.size()); }
    bool Fill(std::int32_t) override
    {
        ++FillCalls;
        return Recording;
    }
    float GetValue(std::int32_t i) override { return i >= 0 && i < Filled ? Samples[i] : 0.f; }
    std::int32_t ReadValues(float* buffer, std::int32_t start, std::int32_t count) override
    {
        for (std::int32_t i = 0; i < count; ++i)
            buffer[i] = GetValue(start + i);
        return count;
    }
    std::int32_t ReadRaw(std::int16_t*, std::int32_t, std::int32_t, std::int32_t) override { return 0; }
    std::int32_t MinMax(std::int16_t&, std::int16_t&, std::int32_t, std::int32_t) override { return 0; }
    void CreateSource(IWaveSourceC** source) override { *source = nullptr; }
    void CreateFiltered(IWaveFilterC*, IWaveImg** image) override { *image = nullptr; }
    void GetDescriptor(IWaveDescriptorC** descriptor) override { *descriptor = nullptr; }
    void CreateSourceAt(std::int32_t, IWaveSourceC** source) override { *source = nullptr; }

    std::vector<float> Samples;
    std::int32_t Filled = 0;
    bool Recording = true;
    int FillCalls = 0;
};

struct TScripted {
    explicit TScripted(std::vector<TScriptFinder::TEpoch> epochs, std::int32_t filled = 100000)
    {
        Image = New<TGrowingImage>(100000);
        Image->Filled = filled;
        Image->Recording = filled < 100000;
        TRef<IEpochFinder> finder(New<TScriptFinder>(std::move(epochs)));
        Compute = std::make_unique<TFFBCompute>(Image.Get(), 1.0, 1.0, 4, finder, false);
    }
    TRef<TGrowingImage> Image;
    std::unique_ptr<TFFBCompute> Compute;
};

TEST(FormantSequenceTest, UnvoicedStretchGivesEveryThirdEpochAndVoicedFramesCloseTheirCycle)
{
    // Unvoiced epochs every 100 samples, then three voiced ones of 80, then unvoiced again.
    std::vector<TScriptFinder::TEpoch> epochs;
    for (int i = 0; i < 9; ++i)
        epochs.push_back({i * 100, 0});
    epochs.push_back({1000, 80});
    epochs.push_back({1080, 80});
    epochs.push_back({1160, 70});
    epochs.push_back({1300, 0});
    epochs.push_back({1400, 0});
    TScripted s(epochs);
    TFFBRun run;
    ASSERT_TRUE(run.Drive(*s.Compute));
    std::vector<std::pair<std::int32_t, std::int32_t>> frames; // start, length
    for (const TFFBFrame* r : run.Finished())
        frames.emplace_back(r->FrameStart, r->FrameLength);
    const std::vector<std::pair<std::int32_t, std::int32_t>> expected = {
        {0, 0},          {300, 0},        {600, 0},        // every third unvoiced epoch from the second on
        {1000 - 20, 80}, {1080 - 20, 80}, {1160 - 17, 70}, // voiced: a quarter period before the epoch
        {1230 - 17, 70},                                   // the unvoiced epoch closes the last cycle
    };
    EXPECT_EQ(frames, expected);
}

TEST(FormantSequenceTest, FinderAtEndClosesThePendingPeriod)
{
    TScripted s({{1000, 80}, {1080, 60}});
    TFFBRun run;
    ASSERT_TRUE(run.Drive(*s.Compute));
    ASSERT_EQ(run.Finished().size(), 3u);
    const TFFBFrame& closing = *run.Finished()[2];
    EXPECT_EQ(closing.FrameLength, 60);
    EXPECT_EQ(closing.FrameStart, 1080 + 60 - 15);
    EXPECT_EQ(s.Compute->EpochPos, 1140);
    EXPECT_EQ(s.Compute->EpochPeriod, 0);
    EXPECT_EQ(run.Finished()[1]->FrameLength, 60); // the shorter pending period does not apply upwards
}

TEST(FormantSequenceTest, FrameOfARecordingChannelIsDeferredNotWaitedFor)
{
    TScripted s({{1000, 80}}, 900);
    // The frame 980 ... 1059 is not there yet: the definition is kept, and asking does not spin.
    EXPECT_FALSE(s.Compute->NextFrame());
    EXPECT_FALSE(s.Compute->Exhausted());
    EXPECT_LT(s.Image->FillCalls, 5);
    EXPECT_FALSE(s.Compute->NextFrame());
    s.Image->Filled = 1100;
    ASSERT_TRUE(s.Compute->NextFrame());
    EXPECT_EQ(s.Compute->FrameStart, 980);
    EXPECT_EQ(s.Compute->FrameLength, 80);

    // The calculator itself shortens a frame the channel does not hold yet instead of waiting.
    TFFBCalc calc(s.Image.Get(), 1.0, 1.0, 4);
    std::vector<float> buffer(kFrameBufferSize);
    s.Image->FillCalls = 0;
    EXPECT_EQ(calc.ReadFrame(1050, 200, buffer), 50);
    EXPECT_LT(s.Image->FillCalls, 5);
    EXPECT_EQ(calc.FrameReady(1050, 200), EFrameReady::Later);
    s.Image->Recording = false;
    EXPECT_EQ(calc.FrameReady(1050, 200), EFrameReady::Ready);
}

/// Collects what the sequence writes to its console.
class TTextConsole : public IConsoleOutC {
public:
    void TextOut(const char* text) override { Text += text; }
    void TextOutLn(const char* text) override { Text += std::string(text) + "\n"; }
    void OutLn() override { Text += "\n"; }
    void IntOut(std::int32_t, std::int32_t) override {}
    void DoubleOut(double, std::int32_t, std::int32_t) override {}
    TBoolC GetTime(double*) override { return 0; }
    std::string Text;
};

TEST_F(FormantFileTest, StageSharesGoToTheConsoleWhenFreed)
{
    TRef<IWaveImg> image = Image();
    TRef<TTextConsole> console(New<TTextConsole>());
    {
        TFFBCompute compute(image.Get(), 4.0, 0.0, 14, nullptr, true);
        compute.SetConsole(console.Get());
        TFFBRun run;
        ASSERT_TRUE(run.Drive(compute));
        EXPECT_TRUE(console->Text.empty());
    }
    EXPECT_EQ(console->Text.rfind("formant stages: read ", 0), 0u) << console->Text;
    EXPECT_NE(console->Text.find("lpc "), std::string::npos);
    EXPECT_NE(console->Text.find("roots "), std::string::npos);
}

TEST(FormantSequenceTest, FrameWithoutSamplesIsNotAnalysed)
{
    TScripted s({{1000, 80}}, 0);
    s.Image->Recording = false; // the channel ended empty
    TFFBRun run;
    ASSERT_TRUE(run.Drive(*s.Compute));
    ASSERT_FALSE(run.Finished().empty());
    for (const TFFBFrame* r : run.Finished()) {
        EXPECT_EQ(r->LevelDb, -100.f);
        EXPECT_EQ(r->F1, 0.f);
        EXPECT_EQ(r->CoefCount + r->PoleCount + r->RealCount, 0);
    }
}

} // namespace
} // namespace vk27
