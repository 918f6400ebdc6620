// The high-pass filter as a wave source: the convolution it stands for, its length, its end
// and the limits of its half-width.
#include "filters/HPF.h"

#include "tests/filters/DirectHighPass.h"
#include "tests/filters/TestSource.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <random>
#include <vector>

namespace vk27 {
namespace {

using test::DirectHighPass;

// Compares a high-pass wave source with a direct convolution in double, checks that it removes a
// constant, and pins its default window. Each test connects the filter to a vector source before
// asking for the half-width or reading samples, because the width in samples depends on the
// source's interval. A table row supplies both the cutoff for the filter and the width expected of
// it.
constexpr double kDtMs = 0.1; // 10 kHz

// The fixed seed repeats the same input on each run. The added sine has a period of about 6283
// samples (1.6 Hz here), which gives the filter slow content to remove.
std::vector<float> Noise(std::size_t count)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<float> x(count);
    for (std::size_t i = 0; i < count; ++i)
        x[i] = value(random) + static_cast<float>(std::sin(0.001 * i));
    return x;
}

struct TCase {
    const char* Name;
    double CutoffHz;
    // Expected value in samples once the limits are applied: 10000 / 1 is cut to 2048, and 10000 /
    // 8000 = 1.25 is raised to 2.
    std::int32_t HalfWidth;
};

// At 10 kHz, b = 2000 / fc / (2 x 0.1 ms) = 10000 / fc.
const TCase kCases[] = {
    {"b_10", 1000.0, 10},
    {"b_200", 50.0, 200},
    {"b_limited_to_2048", 1.0, 2048},
    {"b_raised_to_2", 8000.0, 2},
};

class HPFTest : public testing::TestWithParam<TCase> {};

TEST_P(HPFTest, EqualsDirectConvolutionForEveryReadPattern)
{
    const std::vector<float> x = Noise(12000);
    const std::vector<double> expected = DirectHighPass(x, GetParam().HalfWidth);
    for (std::int32_t readSize : {1, 7, 1000, 8192}) {
        for (std::int32_t sourceMax : {3, 4096}) {
            SCOPED_TRACE(testing::Message() << "reads of " << readSize << ", source gives " << sourceMax);
            TRef<THPF> filter(New<THPF>(GetParam().CutoffHz));
            ConnectTo(filter.Get(), New<TVectorSource>(x, kDtMs, sourceMax));
            EXPECT_EQ(filter->GetHalfWidth(), GetParam().HalfWidth);
            const std::vector<float> y = ReadAll(filter.Get(), readSize);
            ASSERT_EQ(y.size(), x.size());
            double worst = 0.0;
            for (std::size_t i = 0; i < y.size(); ++i)
                worst = std::max(worst, std::abs(y[i] - expected[i]));
            // Outputs of order 1 rounded to 32 bits; the kernel itself agrees to 1e-9 in double.
            EXPECT_LT(worst, 1e-6);
            std::vector<float> more(readSize);
            // Starts at -1 so that a Read which leaves the count unset fails the check for 0.
            std::int32_t got = -1;
            filter->Read(more.data(), readSize, &got);
            EXPECT_EQ(got, 0);
        }
    }
}

TEST_P(HPFTest, RemovesAConstantAwayFromTheEnds)
{
    const std::int32_t b = GetParam().HalfWidth;
    const std::vector<float> x(3 * b + 6000, 2.0f);
    TRef<THPF> filter(New<THPF>(GetParam().CutoffHz));
    ConnectTo(filter.Get(), New<TVectorSource>(x, kDtMs));
    const std::vector<float> y = ReadAll(filter.Get(), 4096);
    ASSERT_EQ(y.size(), x.size());
    // Only outputs with b inputs on both sides are checked: for b = 2048 the 12144 inputs leave
    // indices 2048 to 10095.
    for (std::size_t i = b; i + b < y.size(); ++i)
        ASSERT_NEAR(y[i], 0.0f, 1e-6) << i;
    // At the ends part of the window lies outside the data, so the constant must not cancel there.
    EXPECT_GT(std::abs(y.front()), 0.05f);
    EXPECT_GT(std::abs(y.back()), 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Widths, HPFTest, testing::ValuesIn(kCases),
                         [](const auto& row) { return std::string(row.param.Name); });

TEST(HPFDefaultTest, DefaultIsFiftyHertz)
{
    TRef<THPF> filter(New<THPF>());
    // 2000 / 50 Hz = 40 ms is known before connecting; 40 / (2 x 0.1) = 200 samples needs the
    // source's interval.
    EXPECT_EQ(filter->GetWindowMs(), 40.0);
    ConnectTo(filter.Get(), New<TVectorSource>(std::vector<float>(10), kDtMs));
    EXPECT_EQ(filter->GetHalfWidth(), 200);
}

} // namespace
} // namespace vk27
