// The period choice on its own: which lobe of a correlation is taken, the sub-multiple check,
// and the refinement of the lag on a residual whose period falls between samples.
#include "timedomain/EpochPeriod.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <string>
#include <vector>

namespace vk27 {
namespace {

constexpr TPeriodWindow kWindow = {.MinLag = 2, .MaxLag = 20, .Hop = 0, .RefLen = 0, .Settle = 0};

struct TLobe {
    std::int32_t Lag;
    double Peak;
};

/// g over lags 0..MaxLag + 1: the lobe around lag 0 up to lag 3, then the lobes given (each
/// five lags wide), negative between them.
std::vector<double> Correlation(std::initializer_list<TLobe> lobes)
{
    std::vector<double> g(kWindow.MaxLag + 2, -0.1);
    g[0] = g[1] = g[2] = g[3] = 0.5;
    for (const TLobe& lobe : lobes)
        for (std::int32_t k = -2; k <= 2; ++k)
            if (lobe.Lag + k < static_cast<std::int32_t>(g.size()))
                g[lobe.Lag + k] = lobe.Peak * (1.0 - std::abs(k) / 3.0);
    return g;
}

struct TChoiceCase {
    const char* Name;
    std::vector<double> G;
    std::int32_t Period;
};

const TChoiceCase kChoiceCases[] = {
    {"one_lobe", Correlation({{10, 0.8}}), 10},
    {"peak_below_peak_min", Correlation({{10, 0.2}}), 0},
    {"highest_of_two_unrelated_lobes", Correlation({{7, 0.5}, {13, 0.9}}), 7},
    {"lobe_open_at_max_lag_is_never_taken", Correlation({{19, 0.9}}), 0},
    {"half_period_strong_enough_replaces_the_period", Correlation({{8, 0.6}, {16, 0.9}}), 8},
    {"half_period_too_weak_keeps_the_period", Correlation({{8, 0.3}, {16, 0.9}}), 16},
    {"sub_multiple_at_or_below_twice_min_lag_is_ignored", Correlation({{4, 0.9}, {12, 0.95}}), 12},
    {"correlation_far_above_one_skips_the_check", Correlation({{8, 0.9}, {16, 5.0}}), 16},
};

class EpochPeriodChoiceTest : public testing::TestWithParam<TChoiceCase> {};

TEST_P(EpochPeriodChoiceTest, TakesTheLagItShould)
{
    const TChoiceCase& c = GetParam();
    EXPECT_EQ(ChoosePeriod(c.G, kWindow, {}), c.Period);
}

INSTANTIATE_TEST_SUITE_P(Lobes, EpochPeriodChoiceTest, testing::ValuesIn(kChoiceCases),
                         [](const auto& row) { return std::string(row.param.Name); });

TEST(EpochPeriod, CorrelationAndRefinementFindAPeriodBetweenSamples)
{
    // A residual of rounded pulses every 37.3 samples, as the smoother leaves them.
    const double period = 37.3;
    std::vector<float> e(300);
    for (std::size_t i = 0; i < e.size(); ++i) {
        const double w = 2.0 * std::numbers::pi * i / period;
        e[i] = static_cast<float>(std::cos(w) + 0.6 * std::cos(2.0 * w) + 0.3 * std::cos(3.0 * w));
    }
    const TPeriodWindow window = {.MinLag = 5, .MaxLag = 120, .Hop = 50, .RefLen = 40, .Settle = 0};
    // Exact sizes, so that a read past either end shows under the address sanitizer.
    std::vector<double> g(window.MaxLag + 2), q(window.MaxLag + 2);
    CorrelatePeriods(std::span<const float>(e.data(), window.Hop + window.MaxLag + window.MinLag), window, g,
                     q);
    const std::int32_t lag = ChoosePeriod(g, window, {});
    EXPECT_NEAR(lag, period, 1.0);
    EXPECT_NEAR(RefinePeriod(e, g, window, lag), period, 0.15);
    EXPECT_GT(g[lag] / q[lag], 0.5); // above RhoMin: the F0 is reported
    EXPECT_NEAR(NormalisedCorrelation(e, window, lag), 1.0, 0.05);
}

} // namespace
} // namespace vk27
