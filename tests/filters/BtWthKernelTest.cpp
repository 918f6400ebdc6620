// The Butterworth sections by their response: gain at DC and at the cutoff, the smoother they
// become at Nyquist, and the backward pass.
#include "filters/BtWthKernel.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

namespace vk27 {
namespace {

constexpr double kDtMs = 0.1; // 10 kHz

/// Gain in dB of the steady-state response to a tone: the RMS over a whole number of periods
/// after the transient, against the input's 1 / sqrt(2).
double ToneGainDb(std::int32_t sections, double cutoffHz, double toneHz)
{
    TButterSections filter;
    filter.Design(sections, cutoffHz, kDtMs);
    const std::int32_t count = 40000;
    std::vector<float> x(count);
    for (std::int32_t i = 0; i < count; ++i)
        x[i] = static_cast<float>(std::cos(2.0 * std::numbers::pi * toneHz * i * kDtMs / 1000.0));
    filter.Process(x.data(), count - 1);
    double sum = 0.0;
    for (std::int32_t i = count / 2; i < count; ++i)
        sum += static_cast<double>(x[i]) * x[i];
    const double rms = std::sqrt(sum / (count / 2));
    return 20.0 * std::log10(rms * std::sqrt(2.0));
}

TEST(BtWthKernelTest, HalfPowerAtTheCutoffForEverySectionCount)
{
    for (std::int32_t sections = 1; sections <= 8; ++sections) {
        SCOPED_TRACE(sections);
        // 500 Hz is 20 samples a period, so the RMS window holds whole periods; the tolerance
        // covers 32-bit output rounding.
        EXPECT_NEAR(ToneGainDb(sections, 500.0, 500.0), -3.0103, 0.002);
        // An order-2n Butterworth falls by 6n dB per octave well above the cutoff.
        EXPECT_LT(ToneGainDb(sections, 500.0, 2000.0), -12.0 * sections * 0.95);
    }
}

TEST(BtWthKernelTest, UnitGainAtDc)
{
    for (std::int32_t sections : {1, 4, 8}) {
        for (double cutoffHz : {20.0, 1000.0, 4900.0}) {
            SCOPED_TRACE(testing::Message() << sections << " sections, " << cutoffHz << " Hz");
            TButterSections filter;
            filter.Design(sections, cutoffHz, kDtMs);
            std::vector<float> x(40000, 2.5f);
            filter.Process(x.data(), static_cast<std::int32_t>(x.size()) - 1);
            EXPECT_NEAR(x.back(), 2.5f, 1e-5);
        }
    }
}

TEST(BtWthKernelTest, AtOrAboveNyquistEachSectionIsTheSmoother)
{
    TButterSections filter;
    filter.Design(2, 5000.0, kDtMs); // exactly half the rate
    std::vector<float> x = {4.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    filter.Process(x.data(), 5);
    // (1, 2, 1) / 4 twice: (1, 4, 6, 4, 1) / 16.
    const float expected[] = {0.25f, 1.0f, 1.5f, 1.0f, 0.25f, 0.0f};
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(x[i], expected[i]) << i;
}

TEST(BtWthKernelTest, SectionCountIsClampedToOneToEight)
{
    TButterSections filter;
    filter.Design(0, 500.0, kDtMs);
    EXPECT_EQ(filter.SectionCount(), 1);
    filter.Design(-3, 500.0, kDtMs);
    EXPECT_EQ(filter.SectionCount(), 1);
    filter.Design(20, 500.0, kDtMs);
    EXPECT_EQ(filter.SectionCount(), 8);
    EXPECT_NEAR(ToneGainDb(0, 500.0, 500.0), -3.0103, 0.002);
}

TEST(BtWthKernelTest, BackwardPassIsTheForwardPassOnTheReversedSignal)
{
    std::vector<float> x(3000);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float>(std::sin(0.01 * i * i) + 0.3);
    std::vector<float> reversed(x.rbegin(), x.rend());
    const auto last = static_cast<std::int32_t>(x.size()) - 1;

    TButterSections forward;
    forward.Design(3, 800.0, kDtMs);
    forward.Process(reversed.data(), last);
    TButterSections backward;
    backward.Design(3, 800.0, kDtMs);
    // In two pieces, from the end: the second continues from the state the first left.
    backward.ProcessBackward(x.data() + 1000, last - 1000);
    backward.ProcessBackward(x.data(), 999);
    for (std::size_t i = 0; i < x.size(); ++i)
        ASSERT_EQ(x[i], reversed[x.size() - 1 - i]) << i;
}

} // namespace
} // namespace vk27
