// The first-order in-place family: each filter's recurrence, its stretch limits and state
// carried across calls, and time constants that give no filter.
#include "filters/InPlace.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace vk27 {
namespace {

// Checks the first-order in-place filters against a reference that recomputes each recurrence in
// double over a short fixed input. A table row pairs the name that selects the reference formula
// with a factory for the filter. A filter is designed for the sample interval first, and its
// previous input and output then carry over from one stretch to the next.
constexpr double kDtMs = 0.5;

const std::vector<float> kInput = {1.0f, 3.0f, -2.0f, 0.5f, 4.0f, 4.0f, -1.0f, 0.0f};

/// The recurrence of each class written out sample by sample, in double.
std::vector<float> Reference(const char* name, double tauMs)
{
    // With 0.5 ms samples and tau = 2 ms, p = e^(-0.25), about 0.779, is the share of the last
    // output that is kept. The first lpf1 output is then 1 x 0.221 / 2, about 0.111.
    const double p = std::exp(-kDtMs / tauMs);
    std::vector<float> y(kInput.size());
    double xPrev = 0.0, yPrev = 0.0;
    for (std::size_t i = 0; i < kInput.size(); ++i) {
        const double x = kInput[i];
        // The name "identity" matches no branch below and keeps this value.
        double out = x;
        if (std::string(name) == "invert")
            out = -x;
        else if (std::string(name) == "dif1")
            out = x - xPrev;
        else if (std::string(name) == "lpf1")
            out = (x + xPrev) * (1.0 - p) / 2.0 + p * yPrev;
        else if (std::string(name) == "hpf1")
            out = (x - xPrev) * 2.0 / (1.0 + p) + p * yPrev;
        xPrev = x;
        yPrev = out;
        y[i] = static_cast<float>(out);
    }
    return y;
}

struct TCase {
    const char* Name;
    // A plain function pointer, so each test builds its own filter. The derived rows must spell
    // out their return type: a deduced unique_ptr to the derived class would not convert to this
    // type.
    std::unique_ptr<TInPlace> (*Make)();
};

const TCase kCases[] = {
    {"identity", [] { return std::make_unique<TInPlace>(); }},
    {"invert", []() -> std::unique_ptr<TInPlace> { return std::make_unique<TInvert>(); }},
    {"dif1", []() -> std::unique_ptr<TInPlace> { return std::make_unique<TDif1>(); }},
    {"lpf1", []() -> std::unique_ptr<TInPlace> { return std::make_unique<TLPF1>(2.0); }},
    {"hpf1", []() -> std::unique_ptr<TInPlace> { return std::make_unique<THPF1>(2.0); }},
};

class InPlaceTest : public testing::TestWithParam<TCase> {};

TEST_P(InPlaceTest, FollowsItsRecurrenceAcrossCalls)
{
    std::unique_ptr<TInPlace> filter = GetParam().Make();
    // Dirty state first: Design must clear it.
    filter->Design(kDtMs);
    std::vector<float> junk = {9.0f, -7.0f};
    filter->Process(junk.data(), 1, 0);
    filter->Design(kDtMs);

    // Samples before first and after last stay as they are.
    std::vector<float> buffer = {100.0f};
    buffer.insert(buffer.end(), kInput.begin(), kInput.end());
    buffer.push_back(200.0f);
    // The arguments are the last index, inclusive, and then the first. The eight inputs sit at 1
    // to 8 between two guard values and go through as 1 to 3 and 4 to 8, so the state has to
    // bridge the cut.
    filter->Process(buffer.data(), 3, 1);
    filter->Process(buffer.data(), 3, 4); // last < first: nothing
    filter->Process(buffer.data(), 8, 4);
    const std::vector<float> expected = Reference(GetParam().Name, 2.0);
    EXPECT_EQ(buffer.front(), 100.0f);
    EXPECT_EQ(buffer.back(), 200.0f);
    for (std::size_t i = 0; i < kInput.size(); ++i)
        EXPECT_FLOAT_EQ(buffer[i + 1], expected[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(Family, InPlaceTest, testing::ValuesIn(kCases),
                         [](const auto& row) { return std::string(row.param.Name); });

TEST(InPlaceTest, TimeConstantAtOrBelowZeroIsTheIdentity)
{
    for (double tauMs : {0.0, -5.0}) {
        SCOPED_TRACE(tauMs);
        TLPF1 low(tauMs);
        THPF1 high(tauMs);
        std::vector<float> a = kInput, b = kInput;
        low.Design(kDtMs);
        high.Design(kDtMs);
        low.Process(a.data(), static_cast<std::int32_t>(a.size()) - 1, 0);
        high.Process(b.data(), static_cast<std::int32_t>(b.size()) - 1, 0);
        EXPECT_EQ(a, kInput);
        EXPECT_EQ(b, kInput);
    }
}

TEST(InPlaceTest, LowPassHasUnitDcGain)
{
    TLPF1 low(1.0);
    low.Design(kDtMs);
    // 200 samples of 0.5 ms are 100 time constants, long enough for the start from zero to die
    // away.
    std::vector<float> x(200, 3.0f);
    low.Process(x.data(), 199, 0);
    EXPECT_NEAR(x.back(), 3.0f, 1e-5);
}

} // namespace
} // namespace vk27
