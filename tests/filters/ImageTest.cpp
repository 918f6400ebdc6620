// Filters between channel images, as the program uses them: an image read through a source
// into the filter, and a new image filled from the filter's output.
#include "filters/HPF.h"
#include "filters/Integrt.h"
#include "tests/filters/TestSource.h"
#include "wave/WaveImg.h"
#include "wave/WavePipe.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

namespace vk27 {
namespace {

constexpr double kDtMs = 0.1;
constexpr double kRange = 2.0; // a raw step is 2 / 32768 units

/// An image filled from values (range kRange, kDtMs between samples).
TRef<TWaveImg> ImageOf(const std::vector<float>& values, const char* units = "V")
{
    auto* source = New<TVectorSource>(values, kDtMs, 1000);
    source->Range = kRange;
    source->Units = units;
    TRef<TSourcePipe> pipe = New<TSourcePipe>(source);
    return TWaveImg::Create(pipe.Get(), nullptr, 0);
}

/// A new image filled from filter reading image: the filter is handed the source's reference.
TRef<TWaveImg> Filtered(TWaveImg* image, IWaveFilterC* filter)
{
    TRef<IWaveSourceC> source;
    image->CreateSource(source.Out());
    IWaveSourceC* inputs[1] = {source.Detach()};
    filter->Connect(inputs, 1);
    TRef<TSourcePipe> pipe = New<TSourcePipe>(filter);
    return TWaveImg::Create(pipe.Get(), nullptr, 0);
}

std::vector<float> FillAndRead(TWaveImg* image)
{
    for (int guard = 0; guard < 100000 && image->Fill(4096); ++guard) {
    }
    std::vector<float> values(image->GetFilled());
    image->ReadValues(values.data(), 0, image->GetFilled());
    return values;
}

TEST(ImageTest, HighPassedImageHasTheInputsLengthAndTheFiltersValues)
{
    for (std::int32_t count : {1, 401, 20000}) {
        SCOPED_TRACE(count);
        std::vector<float> x(count);
        for (std::int32_t i = 0; i < count; ++i)
            x[i] = static_cast<float>(0.4 + 0.3 * std::sin(0.002 * i) + 0.2 * std::sin(0.9 * i));
        TRef<TWaveImg> input = ImageOf(x);
        // The reference: the same filter straight over the image's own (quantised) values.
        TRef<THPF> direct = New<THPF>(50.0);
        ConnectTo(direct.Get(), New<TVectorSource>(FillAndRead(ImageOf(x).Get()), kDtMs));
        const std::vector<float> expected = ReadAll(direct.Get(), 4096);

        TRef<THPF> filter = New<THPF>(50.0);
        TRef<TWaveImg> output = Filtered(input.Get(), filter.Get());
        EXPECT_EQ(output->GetCount(), count);
        const std::vector<float> y = FillAndRead(output.Get());
        ASSERT_EQ(y.size(), expected.size());
        for (std::size_t i = 0; i < y.size(); ++i)
            // Half a raw step of the output image, plus the 32-bit scale's rounding.
            ASSERT_NEAR(y[i], expected[i], kRange / 32768.0) << i;
        EXPECT_FALSE(output->HasPipe());
    }
}

TEST(ImageTest, IntegratedImageCarriesTheIntegralsUnitsAndRange)
{
    TRef<TWaveImg> input = ImageOf(std::vector<float>(3000, 0.5f), "m/s");
    TRef<TIntegrator> filter = New<TIntegrator>(1.0);
    TRef<TWaveImg> output = Filtered(input.Get(), filter.Get());
    char units[32] = {};
    output->GetUnits(units, 32);
    EXPECT_STREQ(units, "m");
    EXPECT_EQ(output->GetRange(), 5.0 * kRange);
    const std::vector<float> y = FillAndRead(output.Get());
    ASSERT_EQ(y.size(), 3000u);
    // 0.5 m/s for 0.3 s through the leak of a 1 s time constant: 0.5 (1 - e^(-t)) m.
    EXPECT_NEAR(y.back(), 0.5 * 1.0 * (1.0 - std::exp(-0.29995)), 1e-3);
}

// CreateFiltered hands its new source's reference to Connect, which adopts it: were the image to
// release that reference too, the filter would read a freed source (ASan sees it here).
TEST(ImageTest, CreateFilteredReadsThroughTheFilter)
{
    const std::vector<float> x(5000, 0.5f);
    TRef<TWaveImg> input = ImageOf(x);
    TRef<THPF> filter = New<THPF>(50.0);
    TRef<IWaveImg> output;
    input->CreateFiltered(filter.Get(), output.Out());
    ASSERT_TRUE(output);
    for (int guard = 0; guard < 1000 && output->Fill(4096); ++guard) {
    }
    EXPECT_EQ(output->GetFilled(), 5000);
    EXPECT_NEAR(output->GetValue(2500), 0.0f, kRange / 32768.0);
}

} // namespace
} // namespace vk27
