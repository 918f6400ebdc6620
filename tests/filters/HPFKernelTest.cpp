// The running-sum high-pass against the convolution it stands for.
#include "filters/HPFKernel.h"

#include "tests/filters/DirectHighPass.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <numbers>
#include <random>
#include <vector>

namespace vk27 {
namespace {

using test::DirectHighPass;

/// Runs the kernel as its non-causal frame does: b + 1 zeros of history, b of tail, and after
/// each call the last 2b + 1 buffer samples moved to the front.
std::vector<double> KernelHighPass(const std::vector<float>& x, std::int32_t b, std::size_t chunk)
{
    THPFKernel kernel;
    kernel.Design(b);
    std::vector<float> signal(b + 1, 0.0f);
    signal.insert(signal.end(), x.begin(), x.end());
    signal.insert(signal.end(), b, 0.0f);
    const std::size_t keep = 2 * b + 1;
    std::vector<double> y;
    std::vector<float> buffer(signal.begin(), signal.begin() + keep - b);
    std::size_t next = buffer.size();
    while (next < signal.size()) {
        const std::size_t take = std::min(chunk, signal.size() - next);
        buffer.insert(buffer.end(), signal.begin() + next, signal.begin() + next + take);
        next += take;
        const auto outputs = static_cast<std::int32_t>(buffer.size() - keep);
        if (outputs < 1)
            continue;
        std::vector<double> out(outputs);
        kernel.Process(buffer.data(), static_cast<std::int32_t>(buffer.size() - 1), out.data(), outputs - 1);
        y.insert(y.end(), out.begin(), out.end());
        buffer.erase(buffer.begin(), buffer.begin() + outputs);
    }
    return y;
}

std::vector<float> Noise(std::size_t count)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<float> x(count);
    for (float& v : x)
        v = value(random) + 0.5f; // a DC part shows whether the mean is removed
    return x;
}

TEST(HPFKernelTest, EqualsDirectConvolution)
{
    const std::vector<float> x = Noise(3000);
    for (std::int32_t b : {2, 10, 200}) {
        for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{1000}, x.size() + 500}) {
            SCOPED_TRACE(testing::Message() << "b " << b << " chunk " << chunk);
            const std::vector<double> expected = DirectHighPass(x, b);
            const std::vector<double> actual = KernelHighPass(x, b, chunk);
            ASSERT_EQ(actual.size(), expected.size());
            double worst = 0.0;
            for (std::size_t i = 0; i < x.size(); ++i)
                worst = std::max(worst, std::abs(actual[i] - expected[i]));
            // Samples of order 1: the running sums drift by rounding only, far below 1e-9.
            EXPECT_LT(worst, 1e-9);
        }
    }
}

TEST(HPFKernelTest, ConstantGivesZeroAwayFromTheEnds)
{
    const std::int32_t b = 50;
    const std::vector<float> x(1000, 3.0f);
    const std::vector<double> y = KernelHighPass(x, b, 333);
    ASSERT_EQ(y.size(), x.size());
    for (std::size_t i = b; i < x.size() - b; ++i)
        ASSERT_NEAR(y[i], 0.0, 1e-9) << i;
    // Within b of the ends the zeros outside the signal count in the mean.
    EXPECT_GT(std::abs(y[0]), 0.1);
    EXPECT_GT(std::abs(y.back()), 0.1);
}

TEST(HPFKernelTest, HalfWidthIsClamped)
{
    struct TCase {
        const char* Name;
        double WindowMs;
        double DtMs;
        std::int32_t Expected;
    };
    const TCase cases[] = {
        {"50 Hz at 10 kHz", 40.0, 0.1, 200},
        {"ties to even", 5.0, 1.0, 2},
        {"nearest", 9.2, 1.0, 5},
        {"too low a cutoff", 2000.0 / 1.0, 0.1, 2048},
        {"cutoff above two thirds of the rate", 2000.0 / 8000.0, 0.1, 2},
        {"zero interval", 40.0, 0.0, 2048},
        {"NaN", std::nan(""), 0.1, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(THPFKernel::HalfWidthFor(c.WindowMs, c.DtMs), c.Expected);
    }
    THPFKernel kernel;
    kernel.Design(1);
    EXPECT_EQ(kernel.HalfWidth(), 2);
    kernel.Design(5000);
    EXPECT_EQ(kernel.HalfWidth(), 2048);
}

} // namespace
} // namespace vk27
