/*
 * Checks the pipes that feed an image: decimation of a source, a straight line between two
 * samples, replacement of a stretch, and samples pushed in by the caller. Most tests build an
 * image over known values, put the pipe under test behind it, and run a second image over that
 * pipe to its end. The values read back are compared with a plain calculation. Fill steps are
 * varied because the result may not depend on how requests are cut up. Pipes that need a
 * descriptor get it before an image is created over them.
 */
#include "wave/WavePipe.h"

#include "WaveTestUtil.h"
#include "wave/WaveImg.h"

#include <gtest/gtest.h>
#include <limits>

namespace vk27 {
namespace {

using test::Describe;
using test::ImageOf;
using test::Ramp;
using test::ReadAll;

// Reads the filled part only, which can be shorter than the image's count.
std::vector<float> Values(TWaveImg* image)
{
    std::vector<float> out(static_cast<std::size_t>(image->GetFilled()));
    image->ReadValues(out.data(), 0, image->GetFilled());
    return out;
}

// Runs an image over pipe to its end in steps of step samples.
TRef<TWaveImg> FillAll(IWavePipe* pipe, std::int32_t step = 1000)
{
    TRef<TWaveImg> image = TWaveImg::Create(pipe, nullptr, 0);
    // Fill returns true while more is to come; the guard keeps a pipe that never ends from hanging
    // the test.
    for (int guard = 0; guard < 100000 && image->Fill(step); ++guard) {
    }
    return image;
}

struct TDecimationCase {
    std::int32_t Factor;
    std::int32_t Count;
};

class DecimationTest : public testing::TestWithParam<TDecimationCase> {};

// Output sample i must be input sample i x factor. The length is rounded down, so 4095 samples at
// factor 7 give 585, and a single sample at factor 2 gives none.
TEST_P(DecimationTest, MatchesAPlainStridedCopy)
{
    const auto [factor, count] = GetParam();
    const std::vector<float> input = Ramp(count);
    TRef<TWaveImg> source = ImageOf(input);
    TRef<IWaveSourceC> reader;
    source->CreateSource(reader.Out());
    TRef<TSourcePipe> pipe = New<TSourcePipe>(reader.Get());
    TRef<IWaveDescriptorC> wanted;
    pipe->GetDescriptor(wanted.Out());
    double periodMs = 0.0;
    wanted->GetSamplePeriod(&periodMs);
    // The factor is not set directly: the pipe derives it from the requested period against that
    // of its source, so a period three times as long means factor 3.
    wanted->SetSamplePeriod(periodMs * factor);
    pipe->SetDescriptor(wanted.Get());
    EXPECT_EQ(pipe->Factor(), factor);

    // Odd fill steps so that request boundaries fall anywhere against the 4096 blocks.
    TRef<TWaveImg> decimated = FillAll(pipe.Get(), 1237);
    std::vector<float> expected;
    for (std::int32_t i = 0; i < count / factor; ++i)
        expected.push_back(input[static_cast<std::size_t>(i * factor)]);
    EXPECT_EQ(decimated->GetCount(), count / factor);
    EXPECT_EQ(Values(decimated.Get()), expected);
}

std::vector<TDecimationCase> DecimationCases()
{
    std::vector<TDecimationCase> cases;
    // The counts lie just below and above one 4096 block and a little past three of them, with one
    // sample as the smallest case. Seven factors and five counts make 35 cases.
    for (std::int32_t factor = 1; factor <= 7; ++factor)
        for (std::int32_t count : {1, 4095, 4097, 10007, 3 * 4096 + 5})
            cases.push_back({factor, count});
    return cases;
}

// Built with append: g++ 12 warns falsely (-Wrestrict) on operator+ of these strings.
std::string DecimationName(const testing::TestParamInfo<TDecimationCase>& row)
{
    // Gives names such as f3_n4097; factor and count together keep them unique.
    std::string name = "f";
    name.append(std::to_string(row.param.Factor)).append("_n").append(std::to_string(row.param.Count));
    return name;
}

INSTANTIATE_TEST_SUITE_P(Factors, DecimationTest, testing::ValuesIn(DecimationCases()), DecimationName);

TEST(SourcePipe, ShorterOrZeroPeriodKeepsFactorOne)
{
    // Against the source period of 0.125 the plain ratios would be 0, 0.08, -8 and NaN, none
    // usable as a stride. NaN matters in its own right: comparisons with it are false, and
    // converting it to an integer is undefined.
    for (double periodMs : {0.0, 0.01, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(periodMs);
        TRef<TWaveImg> source = ImageOf(Ramp(100));
        TRef<IWaveSourceC> reader;
        source->CreateSource(reader.Out());
        TRef<TSourcePipe> pipe = New<TSourcePipe>(reader.Get());
        pipe->SetDescriptor(Describe(100, 32768.0, 0.0, periodMs).Get());
        EXPECT_EQ(pipe->Factor(), 1);
        // With factor 1 the samples must come through unchanged and complete.
        EXPECT_EQ(Values(FillAll(pipe.Get()).Get()), Ramp(100));
    }
}

TEST(SourcePipe, HugeRequestDoesNotOverflow)
{
    TRef<TWaveImg> source = ImageOf(Ramp(50));
    TRef<IWaveSourceC> reader;
    source->CreateSource(reader.Out());
    TRef<TSourcePipe> pipe = New<TSourcePipe>(reader.Get());
    TRef<IWaveDescriptorC> wanted;
    pipe->GetDescriptor(wanted.Out());
    // Seven times the source period gives factor 7, so the largest 32-bit request no longer fits
    // in 32 bits once multiplied.
    wanted->SetSamplePeriod(0.125 * 7);
    pipe->SetDescriptor(wanted.Get());
    TRef<TWaveReceiver> sink = New<TWaveReceiver>(nullptr);
    // n x factor passes 2^31 here; the pipe must still read in 4096 steps and stop at the end.
    EXPECT_FALSE(pipe->Deliver(sink.Get(), 0, std::numeric_limits<std::int32_t>::max()));
}

TEST(InterpPipe, StraightLineBetweenTheEnds)
{
    // With n = 5 only the samples at 0 and 4, values 3 and 7, shape the line. The ones between are
    // far off it and the sixth lies outside, so any use of them would show.
    TRef<TWaveImg> source = ImageOf({3.0f, 100.0f, -50.0f, 9.0f, 7.0f, 1000.0f});
    TRef<IWaveSourceC> reader;
    source->CreateSource(reader.Out());
    TRef<TInterpPipe> pipe = New<TInterpPipe>(reader.Get(), 5);
    pipe->SetDescriptor(Describe(5, 32768.0).Get());
    // Steps of 2 spread the five values over several deliveries, so the pipe has to remember its
    // place on the line.
    EXPECT_EQ(Values(FillAll(pipe.Get(), 2).Get()), (std::vector<float>{3, 4, 5, 6, 7}));

    // n below 2 is taken as 2: no division by zero.
    TRef<IWaveSourceC> again;
    source->CreateSource(again.Out());
    TRef<TInterpPipe> shortPipe = New<TInterpPipe>(again.Get(), 0);
    shortPipe->SetDescriptor(Describe(2, 32768.0).Get());
    // Two points leave no room between the ends, so the result is the first two samples
    // themselves.
    EXPECT_EQ(Values(FillAll(shortPipe.Get()).Get()), (std::vector<float>{3, 100}));
}

TRef<TWaveImg> Slice(TWaveImg* image, std::int32_t first, std::int32_t last, IWavePipe* replacement,
                     std::int32_t step)
{
    TRef<TSlicePipe> pipe = New<TSlicePipe>(image, first, last, replacement);
    return FillAll(pipe.Get(), step);
}

TEST(SlicePipe, ReplacementThatEndsEarlyLeavesZeros)
{
    const std::vector<float> input = Ramp(300, 1.0f);
    TRef<TWaveImg> image = ImageOf(input);
    // The steps of 7 and 64 make requests straddle the borders at 100, 150 and 200, while 1000
    // asks for everything at once.
    for (std::int32_t step : {7, 64, 1000}) {
        SCOPED_TRACE(step);
        // Made anew for each step, since a vector pipe hands out its values only once.
        TRef<test::TVectorPipe> replacement =
            New<test::TVectorPipe>(std::vector<float>(50, -5.0f), Describe(50, 32768.0).Get());
        const std::vector<float> got = Values(Slice(image.Get(), 100, 199, replacement.Get(), step).Get());
        ASSERT_EQ(got.size(), 300u);
        for (std::size_t i = 0; i < got.size(); ++i) {
            // The stretch is 100 samples long but the replacement has 50: 100..149 are replaced,
            // 150..199 become zero, and the original resumes at 200 in its old place.
            const float expected = i < 100 ? input[i] : i < 150 ? -5.0f : i < 200 ? 0.0f : input[i];
            ASSERT_EQ(got[i], expected) << "sample " << i;
        }
    }
}

TEST(SlicePipe, OrdersAndClampsTheEnds)
{
    TRef<TWaveImg> image = ImageOf(Ramp(50, 1.0f));
    // Without a replacement pipe the whole stretch is zeroed.
    TRef<TSlicePipe> reversed = New<TSlicePipe>(image.Get(), 40, 10, nullptr);
    EXPECT_EQ(reversed->First(), 10);
    EXPECT_EQ(reversed->Last(), 40);
    TRef<TSlicePipe> wide = New<TSlicePipe>(image.Get(), -20, 5000, nullptr);
    EXPECT_EQ(wide->First(), 0);
    EXPECT_EQ(wide->Last(), 49);
    const std::vector<float> got = Values(FillAll(reversed.Get(), 9).Get());
    ASSERT_EQ(got.size(), 50u);
    // The ramp starts at 1, so sample 9 holds 10 and sample 41 holds 42; the zeros at 10 and 40
    // show that both ends belong to the stretch.
    EXPECT_EQ(got[9], 10.0f);
    EXPECT_EQ(got[10], 0.0f);
    EXPECT_EQ(got[40], 0.0f);
    EXPECT_EQ(got[41], 42.0f);
}

TEST(PushPipe, StopsWhenTheImageTakesNoMoreAndCountsTheOverrun)
{
    TRef<TPushPipe> pipe = New<TPushPipe>();
    pipe->SetDescriptor(Describe(1000, 32768.0).Get());
    TRef<TWaveImg> image = TWaveImg::Create(pipe.Get(), nullptr, 0);
    std::vector<std::int16_t> block(600);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<std::int16_t>(i);
    EXPECT_EQ(pipe->Push(image.Get(), block.data(), 600, 1, kFormatRaw16), 0);
    // Push returns the samples that found no room: 600 are in, 400 more fit, 200 are left over.
    EXPECT_EQ(pipe->Push(image.Get(), block.data(), 600, 1, kFormatRaw16), 200);
    EXPECT_EQ(image->GetFilled(), 1000);
    // A full image lets go of its pipe.
    EXPECT_FALSE(image->HasPipe());
    // The image has dropped the pipe: the push returns at once with everything overrun.
    EXPECT_EQ(pipe->Push(image.Get(), block.data(), 600, 1, kFormatRaw16), 600);
    // The total runs on over all pushes: 0 + 200 + 600.
    EXPECT_EQ(pipe->Overruns(), 800);
    // The second block began at sample 600, so sample 999 is its element 399.
    EXPECT_EQ(image->GetValue(999), 399.0f);

    // Interleaved floats: every second value, in the next free samples.
    TRef<TPushPipe> stereo = New<TPushPipe>();
    stereo->SetDescriptor(Describe(10, 32768.0).Get());
    TRef<TWaveImg> left = TWaveImg::Create(stereo.Get(), nullptr, 0);
    const float frames[8] = {1, -1, 2, -2, 3, -3, 4, -4};
    // The count is in frames, not values: 4 frames with a stride of 2 cover all 8 floats and take
    // only the positive ones.
    EXPECT_EQ(stereo->Push(left.Get(), frames, 4, 2, kFormatFloat32), 0);
    EXPECT_EQ(Values(left.Get()), (std::vector<float>{1, 2, 3, 4}));
}

} // namespace
} // namespace vk27
