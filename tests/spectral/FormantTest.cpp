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
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <gtest/gtest.h>
#include <numbers>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace vk27 {
namespace {

/// A 120 Hz pulse train through resonators at 500, 1500, 2500 and 3500 Hz, one second at rateHz,
/// as an own wave file.
std::string VowelFile(double rateHz, const char* sampleMs)
{
    const auto count = static_cast<std::size_t>(rateHz);
    const std::vector<double> x = test::SyntheticVowel(
        count, rateHz, rateHz / 120.0, {{500.0, 60.0}, {1500.0, 90.0}, {2500.0, 120.0}, {3500.0, 150.0}});
    double peak = 0.0;
    for (const double v : x)
        peak = std::max(peak, std::fabs(v));
    std::vector<std::int16_t> words(x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        words[i] = static_cast<std::int16_t>(std::lround(x[i] / peak * 16000.0));
    return test::WaveBlock({"NSAMP=" + std::to_string(count), "NCHAN=1", std::string("sample_ms=") + sampleMs,
                            "CH=1", "CHname=mic", "range=1"}) +
           test::Words(words);
}

class FormantFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        Files.Add("vowel.wav", VowelFile(10000.0, "0.1"));
        Files.Add("vowel44k.wav", VowelFile(44100.0, "0.0226757"));
    }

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

/// The vowel at a rate, and the order the command takes for it unless told (one per kHz plus 4).
struct TVowelCase {
    const char* Name;
    const char* File;
    const char* DefaultOrder;
};

const TVowelCase kVowelCases[] = {
    {"rate10k", "vowel.wav", "14"},
    {"rate44k", "vowel44k.wav", "48"},
};

class VowelFormantTest : public FormantFileTest, public testing::WithParamInterface<TVowelCase> {};

TEST_P(VowelFormantTest, DefaultSettingsGiveFormantsWithinOnePercent)
{
    const TVowelCase& row = GetParam();
    ASSERT_EQ(Run({row.File}), 0) << Err.str();
    const std::string byDefault = Out.str();
    std::vector<double> f[3];
    std::istringstream lines(byDefault);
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
    // The default is the rate's order, not a fixed one (order 14 finds nothing at 44.1 kHz).
    ASSERT_EQ(Run({row.File, "--order", row.DefaultOrder}), 0);
    EXPECT_EQ(Out.str(), byDefault);
}

INSTANTIATE_TEST_SUITE_P(Rates, VowelFormantTest, testing::ValuesIn(kVowelCases),
                         [](const auto& row) { return std::string(row.param.Name); });

TEST(FormantDefaultOrderTest, OneCoefficientPerKilohertzPlusFour)
{
    struct TCase {
        double SampleMs;
        std::int32_t Order;
    };
    const TCase cases[] = {
        {0.1, 14},              // 10 kHz
        {1000.0 / 44100.0, 48}, // 44.1 kHz
        {1000.0 / 11025.0, 15}, // 11.025 kHz rounds down
        {0.4, 6},               // 2.5 per ms: a tie goes to the even 2
        {10.0, 4},              // 100 Hz: the least order
        {0.001, 256},           // 1 MHz: the largest order
        {1e-320, 256},          // 1 / period overflows
        {0.0, 4},               // no period
        {-0.1, 4},              // a negative one
        {std::nan(""), 4},      // not a number
        {HUGE_VAL, 4},          // infinite
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.SampleMs);
        EXPECT_EQ(DefaultFormantOrder(c.SampleMs), c.Order);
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
    explicit TScripted(std::vector<TScriptFinder::TEpoch> epochs, std::int32_t filled = 100000,
                       bool pipelined = false, int order = 4)
    {
        Image = New<TGrowingImage>(100000);
        Image->Filled = filled;
        Image->Recording = filled < 100000;
        TRef<IEpochFinder> finder(New<TScriptFinder>(std::move(epochs)));
        Compute = std::make_unique<TFFBCompute>(Image.Get(), 1.0, 1.0, order, finder, pipelined);
    }
    TRef<TGrowingImage> Image;
    std::unique_ptr<TFFBCompute> Compute;
};

// The frame rules hold whether the stages run in the calling thread or on the workers; the
// pipelined runs end with fewer records than a batch, which only the flush hands over.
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
    const std::vector<std::pair<std::int32_t, std::int32_t>> expected = {
        {0, 0},          {300, 0},        {600, 0},        // every third unvoiced epoch from the second on
        {1000 - 20, 80}, {1080 - 20, 80}, {1160 - 17, 70}, // voiced: a quarter period before the epoch
        {1230 - 17, 70},                                   // the unvoiced epoch closes the last cycle
    };
    for (const bool pipelined : {false, true}) {
        SCOPED_TRACE(pipelined ? "pipelined" : "serial");
        TScripted s(epochs, 100000, pipelined);
        ASSERT_EQ(s.Compute->GetPipeline() != nullptr, pipelined);
        TFFBRun run;
        ASSERT_TRUE(run.Drive(*s.Compute));
        std::vector<std::pair<std::int32_t, std::int32_t>> frames; // start, length
        for (const TFFBFrame* r : run.Finished())
            frames.emplace_back(r->FrameStart, r->FrameLength);
        EXPECT_EQ(frames, expected);
    }
}

TEST(FormantSequenceTest, FinderAtEndClosesThePendingPeriod)
{
    for (const bool pipelined : {false, true}) {
        SCOPED_TRACE(pipelined ? "pipelined" : "serial");
        TScripted s({{1000, 80}, {1080, 60}}, 100000, pipelined);
        TFFBRun run;
        ASSERT_TRUE(run.Drive(*s.Compute));
        ASSERT_EQ(run.Finished().size(), 3u);
        const TFFBFrame& closing = *run.Finished()[2];
        EXPECT_EQ(closing.FrameLength, 60);
        EXPECT_EQ(closing.FrameStart, 1080 + 60 - 15);
        EXPECT_GT(closing.LevelDb, -100.f); // analysed before it was handed over
        EXPECT_EQ(s.Compute->EpochPos, 1140);
        EXPECT_EQ(s.Compute->EpochPeriod, 0);
        EXPECT_EQ(run.Finished()[1]->FrameLength, 60); // the shorter pending period does not apply upwards
    }
}

/// Records the list of a formant list sees: each handed-over record must be finished and come
/// in the order the records were made.
class TCheckingList final : public EFFBList {
public:
    void AddRecord(TFFBFrame& record) override { Done.push_back(&record); }
    std::vector<TFFBFrame*> Done;
};

// Long frames at a high order make the workers slower than the reading, so the ring fills and
// the reading thread has to hand over batches while it goes; a list that takes records as the
// formant list does (one ProcessFrame per record, finished ones handed over along the way) gets
// them in order, each equal to the serial computation of it.
TEST(FormantSequenceTest, SlowWorkersFillTheRingAndRecordsStayInOrder)
{
    constexpr int kOrder = 128;
    std::vector<TScriptFinder::TEpoch> epochs;
    for (int i = 0; i < 80; ++i)
        epochs.push_back({1000 + i * 600, 600});
    std::vector<std::unique_ptr<TFFBFrame>> records[2];
    std::vector<TFFBFrame*> handed[2];
    std::vector<std::size_t> handedBeforeFlush;
    for (int mode = 0; mode < 2; ++mode) {
        TScripted s(epochs, 100000, mode == 1, kOrder);
        // A channel that is not constant, so the predictor has something to find.
        for (std::size_t i = 0; i < s.Image->Samples.size(); ++i)
            s.Image->Samples[i] = static_cast<float>(std::sin(0.05 * static_cast<double>(i)) +
                                                     0.3 * std::sin(0.31 * static_cast<double>(i * i % 977)));
        TCheckingList list;
        while (s.Compute->NextFrame()) {
            records[mode].push_back(std::make_unique<TFFBFrame>(s.Compute->FrameCapacity(), kOrder));
            TFFBFrame& r = *records[mode].back();
            r.FrameStart = s.Compute->FrameStart;
            r.FrameLength = s.Compute->FrameLength;
            s.Compute->ProcessFrame(&r, list);
        }
        handedBeforeFlush.push_back(list.Done.size());
        s.Compute->FlushFrames(list);
        EXPECT_TRUE(s.Compute->Exhausted());
        handed[mode] = list.Done;
    }
    ASSERT_EQ(records[1].size(), 81u);
    EXPECT_EQ(handedBeforeFlush[0], records[0].size()); // serial: each at once
    EXPECT_GT(handedBeforeFlush[1], 0u);                // pipelined: batches along the way
    for (int mode = 0; mode < 2; ++mode) {
        ASSERT_EQ(handed[mode].size(), records[mode].size());
        for (std::size_t i = 0; i < handed[mode].size(); ++i)
            ASSERT_EQ(handed[mode][i], records[mode][i].get()) << "record " << i << " out of order";
    }
    for (std::size_t i = 0; i < records[0].size(); ++i) {
        SCOPED_TRACE(i);
        const TFFBFrame& serial = *records[0][i];
        const TFFBFrame& pipelined = *records[1][i];
        EXPECT_EQ(pipelined.LevelDb, serial.LevelDb);
        EXPECT_EQ(pipelined.PoleCount, serial.PoleCount);
        EXPECT_EQ(pipelined.F1, serial.F1);
        EXPECT_EQ(pipelined.Values, serial.Values);
    }
}

// A sequence freed in the middle of a run (the list detached) ends its workers and leaves the
// records still inside untouched by the list; freeing must not wait for a flush.
TEST(FormantSequenceTest, FreedWithRecordsInsideEndsItsWorkers)
{
    std::vector<TScriptFinder::TEpoch> epochs;
    for (int i = 0; i < 40; ++i)
        epochs.push_back({1000 + i * 100, 100});
    for (const int made : {3, 40}) {
        SCOPED_TRACE(made);
        std::vector<std::unique_ptr<TFFBFrame>> records;
        TCheckingList list;
        {
            TScripted s(epochs, 100000, true, 16);
            for (int i = 0; i < made && s.Compute->NextFrame(); ++i) {
                records.push_back(std::make_unique<TFFBFrame>(s.Compute->FrameCapacity(), 16));
                records.back()->FrameStart = s.Compute->FrameStart;
                records.back()->FrameLength = s.Compute->FrameLength;
                s.Compute->ProcessFrame(records.back().get(), list);
            }
        }
        EXPECT_LE(list.Done.size(), records.size());
        for (std::size_t i = 0; i < list.Done.size(); ++i)
            EXPECT_EQ(list.Done[i], records[i].get());
    }
}

/// Waits until both workers sleep, so that from then on only a wake-up moves them. A guard of
/// 30 s stands against a hang; nothing is timed.
bool BothAsleep(const TFFBPipeline& pipe)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!(pipe.Asleep(0) && pipe.Asleep(1)) && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::yield();
    return pipe.Asleep(0) && pipe.Asleep(1);
}

// A recording channel that has not reached the next frame yet: the records already made are
// finished without waiting for a full batch, and the list gets them on its next call.
TEST(FormantSequenceTest, RecordsBeforeAWaitingFrameAreFinishedWithoutAFullBatch)
{
    TScripted s({{1000, 80}, {1080, 80}, {1160, 80}, {5000, 80}}, 2000, true, 8);
    ASSERT_NE(s.Compute->GetPipeline(), nullptr);
    ASSERT_TRUE(BothAsleep(*s.Compute->GetPipeline()));
    std::vector<std::unique_ptr<TFFBFrame>> records;
    TCheckingList list;
    while (s.Compute->NextFrame()) {
        records.push_back(std::make_unique<TFFBFrame>(s.Compute->FrameCapacity(), 8));
        records.back()->FrameStart = s.Compute->FrameStart;
        records.back()->FrameLength = s.Compute->FrameLength;
        s.Compute->ProcessFrame(records.back().get(), list);
    }
    ASSERT_EQ(records.size(), 3u); // the frame at 5000 waits for the channel
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (list.Done.size() < records.size() && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::yield();
        s.Compute->ProcessFrame(nullptr, list);
    }
    ASSERT_EQ(list.Done.size(), records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(list.Done[i], records[i].get());
        EXPECT_GT(records[i]->LevelDb, -100.f);
    }
}

/// Stages that mark each record: the first sets Param1, the second checks it and sets Param2.
/// The second stage waits at a gate until the test opens it.
struct TMarkingStages {
    std::atomic<bool> Open{false};
    std::atomic<int> OutOfTurn{0};

    static void First(void* self, TFFBSlot& slot)
    {
        static_cast<void>(self);
        slot.Record->Param1 = static_cast<float>(slot.Count);
    }
    static void Second(void* self, TFFBSlot& slot)
    {
        auto& s = *static_cast<TMarkingStages*>(self);
        while (!s.Open.load())
            std::this_thread::yield();
        if (slot.Record->Param1 != static_cast<float>(slot.Count))
            ++s.OutOfTurn;
        slot.Record->Param2 = slot.Record->Param1 + 1.f;
    }
};

TEST(FormantPipelineTest, FullRingRefusesASlotAndRecordsComeOutInOrder)
{
    TMarkingStages stages;
    std::unique_ptr<TFFBPipeline> pipe =
        TFFBPipeline::Start(&TMarkingStages::First, &TMarkingStages::Second, &stages);
    ASSERT_TRUE(pipe);
    // Not a multiple of the batch, so the last records are a partial batch only Wait(All) drives.
    const int count = 3 * static_cast<int>(TFFBPipeline::kSlots) + 5;
    std::vector<TFFBFrame> records(static_cast<std::size_t>(count), TFFBFrame(0, 0));
    std::vector<TFFBFrame*> out;
    int pushed = 0;
    // With the second stage shut, exactly a ring of records goes in.
    while (TFFBSlot* slot = pipe->FreeSlot()) {
        slot->Record = &records[static_cast<std::size_t>(pushed)];
        slot->Count = pushed++;
        pipe->Push();
    }
    EXPECT_EQ(pushed, static_cast<int>(TFFBPipeline::kSlots));
    EXPECT_EQ(pipe->TakeFinished(), nullptr);
    stages.Open.store(true);
    while (pushed < count) {
        TFFBSlot* slot = pipe->FreeSlot();
        if (slot == nullptr) {
            pipe->Wait(EFFBWait::Batch);
            std::size_t before = out.size();
            while (TFFBFrame* done = pipe->TakeFinished())
                out.push_back(done);
            ASSERT_GT(out.size(), before) << "a wait for a batch returned with none finished";
            continue;
        }
        slot->Record = &records[static_cast<std::size_t>(pushed)];
        slot->Count = pushed++;
        pipe->Push();
    }
    pipe->Wait(EFFBWait::All);
    while (TFFBFrame* done = pipe->TakeFinished())
        out.push_back(done);
    ASSERT_EQ(out.size(), records.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        ASSERT_EQ(out[i], &records[i]) << "record " << i << " out of order";
        EXPECT_EQ(records[i].Param2, static_cast<float>(i) + 1.f) << i;
    }
    EXPECT_EQ(stages.OutOfTurn.load(), 0);
    pipe->Wait(EFFBWait::All); // nothing outstanding: returns at once
    EXPECT_EQ(pipe->TakeFinished(), nullptr);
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
