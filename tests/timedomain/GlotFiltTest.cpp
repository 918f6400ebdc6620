// The glottal inverse filter: landmarks and pulse measures, the predictors' fixes, the pipe
// on a synthetic flow of known cycles, and the pulse table as vk27-cli prints it.
#include "timedomain/GlotFilt.h"

#include "shell/cli/CliGlottal.h"
#include "tests/filters/TestSource.h"
#include "wave/WaveImg.h"
#include "wave/WavePipe.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace vk27 {
namespace {

// At 16 samples per ms, the 160-sample period used below lasts 10 ms.
constexpr double kDtMs = 0.0625; // 16 kHz
constexpr double kRange = 20.0;
const std::string kGlottal = std::string(VK27_TIMEDOMAIN_FIXTURES) + "/glottal/";

/// A Rosenberg train: rise over rise samples, fall over fall, closed for the rest of period;
/// flows of 1 (closed) to 6 units.
std::vector<float> Rosenberg(int period, int rise, int fall, int cycles)
{
    // The cast is applied before the multiplication, so the size is worked out in std::size_t
    // rather than in int.
    std::vector<float> x(static_cast<std::size_t>(period) * cycles);
    for (std::size_t i = 0; i < x.size(); ++i) {
        const int t = static_cast<int>(i % period);
        double y = 0.0;
        // The rise is a half cosine from 0 and the fall a quarter cosine from 1, so the two meet
        // at y = 1 on sample t = rise. With a period of 160, a rise of 48 and a fall of 24, t = 24
        // gives 0.5, t = 48 gives 1, and samples 72 to 159 stay at 0. The flow drops fastest at
        // the end of the fall, just before it closes.
        if (t < rise)
            y = 0.5 * (1.0 - std::cos(std::numbers::pi * t / rise));
        else if (t < rise + fall)
            y = std::cos(std::numbers::pi * (t - rise) / (2.0 * fall));
        x[i] = static_cast<float>(1.0 + 5.0 * y);
    }
    return x;
}

TRef<TWaveImg> ImageOf(const std::vector<float>& values)
{
    auto* source = New<TVectorSource>(values, kDtMs);
    source->Range = kRange;
    TRef<TSourcePipe> pipe = New<TSourcePipe>(source);
    return TWaveImg::Create(pipe.Get(), nullptr, 0);
}

std::vector<float> ValuesOf(TWaveImg* image)
{
    // Fill is called until it reports nothing more to do. The guard bounds the number of calls, so
    // a fill that never ends shows up as a failed comparison instead of a hung test.
    for (int guard = 0; guard < 100000 && image->Fill(4096); ++guard) {
    }
    std::vector<float> values(static_cast<std::size_t>(image->GetFilled()));
    image->ReadValues(values.data(), 0, image->GetFilled());
    return values;
}

/// The run of a set-up pipe into an image: the trace's values.
std::vector<float> TraceOf(TGlotFilt* pipe)
{
    // Reading the trace to its end is what drives the pipe, so the tests look at the pulse list
    // only after this call.
    TRef<TWaveImg> trace = TWaveImg::Create(pipe, nullptr, 0);
    return ValuesOf(trace.Get());
}

TEST(GlotLandmarks, TableOfShapes)
{
    struct TCase {
        const char* Name;
        std::vector<float> Y;
        std::int32_t S;
        bool Found;
        TGlotLandmarks Expected; // Peak, SteepestFall, Closure, Valley, NextPeak, Opening
    };
    // In the rows that are found, Closure is Valley + 1. It can therefore equal the block's size
    // and must not be used as an index unchecked: the ramp of 6 samples gives 6. In the first row
    // the drops into samples 5 and 6 are both 2, and the earlier one is taken as the steepest
    // fall.
    const TCase cases[] = {
        {"pulse then next rise",
         {0, 1, 3, 5, 4, 2, 0, 0, 0, 0, 1, 3, 5},
         4,
         true,
         {true, 3, 5, 7, 6, 12, 10}},
        // An epoch on the rise climbs to the peak before going down to the valley.
        {"epoch on the rise", {0, 1, 3, 5, 4, 2, 0, 0, 0, 0, 1, 3, 5}, 1, true, {true, 3, 5, 7, 6, 12, 10}},
        {"plateau", {2, 2, 2, 2, 2}, 1, true, {true, 1, 1, 2, 1, 4, 4}},
        {"rising ramp", {0, 1, 2, 3, 4, 5}, 0, true, {true, 5, 5, 6, 5, 5, 5}},
        // No positive drop between the peak and the valley: the fall is taken at the valley.
        {"no positive drop", {5, 5, 5, 1, 1, 1, 4}, 2, true, {true, 0, 3, 4, 3, 6, 6}},
        {"epoch at the last sample", {0, 1, 2, 1}, 3, true, {true, 2, 3, 4, 3, 3, 3}},
        {"epoch past the block", {0, 1, 2, 1}, 4, false, {}},
        {"empty block", {}, 0, false, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TGlotLandmarks m = FindGlotLandmarks(c.Y, c.S);
        ASSERT_EQ(m.Found, c.Found);
        // Without a find only the Found flag is part of the contract, so the other landmarks are
        // not compared.
        if (!c.Found)
            continue;
        EXPECT_EQ(m.Peak, c.Expected.Peak);
        EXPECT_EQ(m.SteepestFall, c.Expected.SteepestFall);
        EXPECT_EQ(m.Closure, c.Expected.Closure);
        EXPECT_EQ(m.Valley, c.Expected.Valley);
        EXPECT_EQ(m.NextPeak, c.Expected.NextPeak);
        EXPECT_EQ(m.Opening, c.Expected.Opening);
    }
}

TEST(GlotLandmarks, PulseMeasuresComeFromTheLandmarks)
{
    // The two samples of 0.5 lie above the valley but are too small a rise to count as the
    // opening, which stays at sample 10 where the flow reaches 1.
    const std::vector<float> y = {0, 1, 3, 5, 4, 2, 0, 0, 0.5f, 0.5f, 1, 3, 5};
    const TGlotLandmarks m = FindGlotLandmarks(y, 4);
    ASSERT_EQ(m.Opening, 10);
    const TGlotPulse p = MeasureGlotPulse(y, m, 12.5, 0.5);
    EXPECT_DOUBLE_EQ(p.PulseStart, 12.5);
    // The period runs from sample 0 to the opening at 10, so 10 samples of 0.5 ms make 5 ms.
    EXPECT_DOUBLE_EQ(p.PulsePeriod, 5.0);
    // The closed phase is samples 7 to 9, from the closure up to but not including the opening: 1
    // - 3/10 = 0.7.
    EXPECT_FLOAT_EQ(p.OpenQuotient, 0.7f);
    EXPECT_FLOAT_EQ(p.PeakFlow, 5.0f);
    EXPECT_FLOAT_EQ(p.MaxDeclination, 4.0f); // a drop of 2 over 0.5 ms
    // The mean over the closed samples 0, 0.5 and 0.5.
    EXPECT_FLOAT_EQ(p.ClosedFlow, 1.0f / 3.0f);
    // The ten samples before the opening sum to 16; those from the opening on belong to the next
    // pulse.
    EXPECT_FLOAT_EQ(p.MeanFlow, 1.6f);
}

TEST(GlotOrder, FollowsTheSamplePeriodAndStopsAtTheLpcLimit)
{
    // The order here is the samples per ms plus 4: 16 + 4 = 20, and 48 + 4 = 52 on the next line.
    EXPECT_EQ(GlotOrder(0.0625), 20);
    EXPECT_EQ(GlotOrder(1.0 / 48.0), 52);
    EXPECT_EQ(GlotOrder(1e-6), kMaxGlotOrder); // a header asking for a megahertz rate
    // A zero or NaN sample period gives order 0 rather than a division result turned into an
    // integer.
    EXPECT_EQ(GlotOrder(0.0), 0);
    EXPECT_EQ(GlotOrder(std::nan("")), 0);
}

TEST(GlotPredictors, FilterUsesTheHistoryAcrossBlocks)
{
    TForwardPred pred;
    pred.Reset(2);
    const std::vector<double> c = {1.0, -0.5, 0.25};
    const std::vector<float> a = {1, 2, 3}, b = {4, 5};
    std::vector<float> outA(3), outB(2);
    pred.Filter(a, outA, c);
    // Shift hands the end of block a to the history that the next Filter call reads. The first
    // output for b is then 4 - 0.5 * 3 + 0.25 * 2 = 3; with a history of zeros it would be 4.
    pred.Shift(a);
    pred.Filter(b, outB, c);
    EXPECT_EQ(outA, (std::vector<float>{1.0f, 1.5f, 2.25f}));
    EXPECT_EQ(outB, (std::vector<float>{3.0f, 3.75f}));
}

TEST(GlotPredictors, MicIntegralSaturatesAndRestartsAfterAGap)
{
    TMicForwardPred pred(false, 10.0);
    pred.Reset(0);
    // A single coefficient of 1 leaves the input as it is, so the output is the bare running sum
    // of the ones.
    const std::vector<double> unit = {1.0};
    const std::vector<float> ones(30, 1.0f);
    std::vector<float> out(30);
    pred.Filter(ones, out, unit);
    EXPECT_FLOAT_EQ(out[4], 5.0f);
    EXPECT_FLOAT_EQ(out[29], 10.0f); // held at the limit, not 30
    pred.PassThrough(ones, out);
    EXPECT_EQ(out, std::vector<float>(30, 0.0f)); // an unvoiced stretch gives zeros
    // Both spans are cut to the same three samples, and the rest of out keeps its zeros.
    pred.Filter(std::span<const float>(ones).first(3), std::span<float>(out).first(3), unit);
    EXPECT_FLOAT_EQ(out[2], 3.0f); // from rest, not from the held 10
}

TEST(GlotFilt, HdwFiltPassesTheFlowThroughAndStillFindsItsPulses)
{
    const std::vector<float> flow = Rosenberg(160, 48, 24, 50);
    TRef<TWaveImg> image = ImageOf(flow);
    // The trace is compared with what the image gives back, not with the generated flow, so a
    // change made on the way into the image does not count against the filter.
    const std::vector<float> input = ValuesOf(image.Get());
    TGlotSettings settings;
    settings.Source = EGlotSource::HdwFilt;
    TRef<TGlotFilt> pipe = New<TGlotFilt>(image.Get(), settings);
    ASSERT_TRUE(pipe->Setup());
    EXPECT_EQ(pipe->GetOrder(), 0);
    const std::vector<float> trace = TraceOf(pipe.Get());
    ASSERT_EQ(trace.size(), input.size());
    for (std::size_t i = 0; i < input.size(); ++i)
        ASSERT_NEAR(trace[i], input[i], 1e-6) << i;
    const TGlotList& pulses = *pipe->GetPulses();
    EXPECT_TRUE(pulses.IsFinished());
    // The train has 50 cycles; the margin of five allows for pulses lost at its ends.
    ASSERT_GE(pulses.Count(), 45u);
    // Landmarks fall on whole samples, so a period may be off by one of them; the extra hundredth
    // absorbs floating-point rounding.
    for (std::size_t i = 0; i < pulses.Count(); ++i)
        EXPECT_NEAR(pulses.At(i).PulsePeriod, 160 * kDtMs, 1.01 * kDtMs) << i;
}

TEST(GlotFilt, DifOutputsTheDerivativeAndMeasuresTheFlow)
{
    TRef<TWaveImg> image = ImageOf(Rosenberg(160, 48, 24, 30));
    const std::vector<float> input = ValuesOf(image.Get());
    TGlotSettings settings;
    settings.Source = EGlotSource::HdwFilt;
    TRef<TGlotFilt> flow = New<TGlotFilt>(image.Get(), settings);
    settings.Dif = true;
    TRef<TGlotFilt> dif = New<TGlotFilt>(image.Get(), settings);
    ASSERT_TRUE(flow->Setup());
    ASSERT_TRUE(dif->Setup());

    TRef<IWaveDescriptorC> d;
    dif->GetDescriptor(d.Out());
    char name[16] = {};
    d->GetChannelName(name, sizeof name);
    EXPECT_STREQ(name, "dUg");

    // The trace itself is not needed here; the run is made to fill the pulse list that is compared
    // below.
    TraceOf(flow.Get());
    const std::vector<float> derivative = TraceOf(dif.Get());
    ASSERT_EQ(derivative.size(), input.size());
    // The comparison starts at 1 because sample 0 has no earlier input to subtract. The tolerance
    // is two steps of the 20-unit range divided into 65536, about 0.0006.
    for (std::size_t i = 1; i < input.size(); ++i)
        ASSERT_NEAR(derivative[i], input[i] - input[i - 1], 2 * kRange / 65536.0) << i;
    const TGlotList& a = *flow->GetPulses();
    const TGlotList& b = *dif->GetPulses();
    ASSERT_EQ(a.Count(), b.Count());
    // Without this check two empty lists would pass, as the loop below would compare nothing.
    ASSERT_GT(a.Count(), 0u);
    for (std::size_t i = 0; i < a.Count(); ++i) {
        // Exact equality is meant: Dif changes the output trace, while the measures still come
        // from the same flow.
        EXPECT_EQ(a.At(i).PeakFlow, b.At(i).PeakFlow);
        EXPECT_EQ(a.At(i).OpenQuotient, b.At(i).OpenQuotient);
    }
}

TEST(GlotFilt, DescriptorIsPureAndNamesTheTrace)
{
    TRef<TWaveImg> image = ImageOf(Rosenberg(160, 48, 24, 20));
    struct TCase {
        EGlotSource Source;
        std::int32_t Log2Range;
        double Range;
    };
    // The expected range depends on the source: the microphone case reports four times the input's
    // range, 80 instead of 20, with a smaller Log2Range.
    for (const TCase c : {TCase{EGlotSource::FlowMask, 16, kRange}, TCase{EGlotSource::HdwFilt, 15, kRange},
                          TCase{EGlotSource::Mic, 14, 4 * kRange}}) {
        SCOPED_TRACE(static_cast<int>(c.Source));
        TGlotSettings settings;
        settings.Source = c.Source;
        TRef<TGlotFilt> pipe = New<TGlotFilt>(image.Get(), settings);
        ASSERT_TRUE(pipe->Setup());
        const auto list = pipe->GetPulses();
        // The second pass shows that asking again gives the same descriptor values.
        for (int call = 0; call < 2; ++call) {
            TRef<IWaveDescriptorC> d;
            pipe->GetDescriptor(d.Out());
            ASSERT_TRUE(d);
            char name[16] = {};
            d->GetChannelName(name, sizeof name);
            EXPECT_STREQ(name, "Ug");
            EXPECT_EQ(d->GetLog2Range(), c.Log2Range);
            double range = 0.0;
            d->GetRange(&range);
            EXPECT_DOUBLE_EQ(range, c.Range);
        }
        EXPECT_EQ(pipe->GetPulses(), list); // fetching the descriptor does not restart the run
    }
}

TEST(GlotFilt, ChannellessPipeRefusesSetUp)
{
    // A null image is accepted by the constructor; the refusal comes from Setup, and GetDescriptor
    // then leaves the reference empty.
    TRef<TGlotFilt> pipe = New<TGlotFilt>(nullptr, TGlotSettings{});
    EXPECT_FALSE(pipe->Setup());
    TRef<IWaveDescriptorC> d;
    pipe->GetDescriptor(d.Out());
    EXPECT_FALSE(d);
}

std::map<std::string, double> Truth(const std::string& path)
{
    // A file that cannot be opened gives an empty map, and reading stops at the first pair whose
    // value is not a number. Callers therefore check the number of entries first.
    std::map<std::string, double> truth;
    std::ifstream in(path);
    std::string key;
    double value = 0.0;
    while (in >> key >> value)
        truth[key] = value;
    return truth;
}

/// The table's lines as columns of numbers.
std::vector<std::vector<double>> Rows(const std::string& table)
{
    std::vector<std::vector<double>> rows;
    std::istringstream lines(table);
    std::string line;
    while (std::getline(lines, line)) {
        // getline removes only the line feed, so the carriage return must still be there. The
        // field reader below skips it as white space.
        EXPECT_TRUE(!line.empty() && line.back() == '\r') << line;
        std::istringstream fields(line);
        std::vector<double> row;
        double v = 0.0;
        // Text that is not a number ends the row early, which the caller notices by the column
        // count.
        while (fields >> v)
            row.push_back(v);
        rows.push_back(row);
    }
    return rows;
}

std::string Glottal(std::vector<std::string_view> args, int& exitCode)
{
    std::ostringstream out, err;
    // The arguments are views, so the strings behind them must live until this call returns. Error
    // text is collected but not handed back.
    exitCode = RunGlottal(args, out, err);
    return out.str();
}

// The committed Rosenberg train (its truth from the script that made it): as a hardware-filtered
// flow the period, the open quotient from the opening instant and the steepest fall come out
// within a sample, 0.03 and 5 %.
TEST(GlottalCli, RosenbergFlowAsHdwFiltGivesItsKnownCycles)
{
    const std::map<std::string, double> truth = Truth(kGlottal + "rosenberg_16k.txt");
    ASSERT_EQ(truth.size(), 4u);
    const std::string file = kGlottal + "rosenberg_16k.wav";
    int exitCode = -1;
    const std::string table = Glottal({file, "--from", "50", "--to", "950", "--source", "hdw"}, exitCode);
    ASSERT_EQ(exitCode, 0);
    const std::vector<std::vector<double>> rows = Rows(table);
    ASSERT_GE(rows.size(), 85u);
    // The file's range is 20 V peak to peak: full scale is 10 units.
    const double mfdr = truth.at("mfdr_per_ms") * 10.0;
    // Columns are start, period, open quotient, closed, mean and peak flow, and steepest fall, so
    // row[6] is the declination.
    for (const std::vector<double>& row : rows) {
        ASSERT_EQ(row.size(), 7u);
        EXPECT_GE(row[0], 50.0);
        EXPECT_NEAR(row[1], truth.at("period_samples") * kDtMs, kDtMs);
        EXPECT_NEAR(row[2], truth.at("oq_12pct"), 0.03);
        EXPECT_NEAR(row[6], mfdr, 0.05 * mfdr);
    }
}

TEST(GlottalCli, ArgumentsAndEmptyResults)
{
    const std::string file = kGlottal + "rosenberg_16k.wav";
    int exitCode = -1;
    // Exit code 2 stands for arguments that are refused: an unknown source, a missing end time, a
    // channel that cannot be had. Code 1 below means that the arguments were accepted but no pulse
    // came out.
    Glottal({file, "--from", "0", "--to", "100", "--source", "lung"}, exitCode);
    EXPECT_EQ(exitCode, 2);
    Glottal({file, "--from", "0"}, exitCode);
    EXPECT_EQ(exitCode, 2);
    Glottal({file, "--from", "0", "--to", "100", "--channel", "2"}, exitCode);
    EXPECT_EQ(exitCode, 2);
    // Cursors closer than a period hold no whole pulse.
    EXPECT_EQ(Glottal({file, "--from", "100", "--to", "105", "--source", "hdw"}, exitCode), "");
    EXPECT_EQ(exitCode, 1);
    // A script instead of a wave file fails on opening, which counts as 1 and not as an argument
    // error.
    Glottal({kGlottal + "make_rosenberg.py", "--from", "0", "--to", "100"}, exitCode);
    EXPECT_EQ(exitCode, 1);
}

TEST(GlotPulseTable, ColumnsByKindOfSource)
{
    TGlotList list;
    TGlotPulse p;
    p.PulseStart = 12.5;
    p.PulsePeriod = 8.0;
    p.OpenQuotient = 0.5f;
    p.ClosedFlow = 0.25f;
    p.MeanFlow = 1.0f;
    p.PeakFlow = 2.0f;
    p.MaxDeclination = 3.5f;
    list.Add(p);
    EXPECT_EQ(GlotPulseTable(list, false), "12.500\t8.000\t0.500\t0.250\t1.000\t2.000\t3.500\r\n");
    // For a microphone the closed flow has no column of its own and is subtracted from the others:
    // 1 - 0.25 = 0.75 for the mean and 2 - 0.25 = 1.75 for the peak.
    EXPECT_EQ(GlotPulseTable(list, true), "12.500\t8.000\t0.500\t0.750\t1.750\t3.500\r\n");
}

TEST(GlotList, GrowsInBlocksAndSeeks)
{
    TGlotList list;
    for (int i = 0; i < 600; ++i) {
        TGlotPulse p;
        p.PulseStart = 10.0 * i;
        list.Add(p);
    }
    ASSERT_EQ(list.Count(), 600u);
    EXPECT_DOUBLE_EQ(list.At(599).PulseStart, 5990.0);
    TGlotListAccess access(list);
    // Seek lands on the first pulse starting at or after the given time: 2545 gives the one at
    // 2550, and 5990 matches the last pulse exactly. Past the last start it returns false, and a
    // later Seek can still go back.
    ASSERT_TRUE(access.Seek(2545.0));
    EXPECT_DOUBLE_EQ(access.Current().PulseStart, 2550.0);
    ASSERT_TRUE(access.Next());
    EXPECT_DOUBLE_EQ(access.Current().PulseStart, 2560.0);
    EXPECT_FALSE(access.Seek(6000.0));
    ASSERT_TRUE(access.Seek(5990.0));
    EXPECT_FALSE(access.Next());
}

} // namespace
} // namespace vk27
