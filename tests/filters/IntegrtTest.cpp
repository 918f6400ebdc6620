// The integrator as a wave source: what it says about its output.
#include "filters/Integrt.h"

#include "tests/filters/TestSource.h"

#include <gtest/gtest.h>
#include <vector>

namespace vk27 {
namespace {

// Checks the units text of an integral and what the integrator's descriptor reports once a source
// is connected. A closing "/s" with something before it is dropped, and other units gain "-s"; the
// descriptor applies this along with a larger range and a suffixed channel name. With a time
// constant of zero or less, units and samples must come through unchanged.
TEST(IntegrtTest, UnitsOfTheIntegral)
{
    struct TCase {
        const char* Units;
        const char* Expected;
    };
    const TCase cases[] = {
        {"m/s", "m"},   {"cm3/s", "cm3"},     {"V", "V-s"}, {"Pa", "Pa-s"},
        {"/s", "/s-s"}, {"Volts", "Volts-s"}, {"", "-s"},   {"s/m", "s/m-s"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Units);
        EXPECT_EQ(IntegratedUnits(c.Units), c.Expected);
    }
}

TEST(IntegrtTest, DescriptorSaysIntegral)
{
    TRef<TIntegrator> filter(New<TIntegrator>(0.1));
    TRef<TVectorSource> source(New<TVectorSource>(std::vector<float>(100, 1.0f), 0.1));
    // Set before connecting, so the values are in place whenever the filter asks the source for
    // its descriptor.
    source->Units = "m/s";
    source->Range = 4.0;
    ConnectTo(filter.Get(), source.Get());
    TRef<IWaveDescriptorC> descriptor;
    filter->GetDescriptor(descriptor.Out());
    ASSERT_TRUE(descriptor);
    char text[64] = {};
    descriptor->GetUnits(text, 64);
    EXPECT_STREQ(text, "m");
    descriptor->GetChannelName(text, 64);
    EXPECT_STREQ(text, "flow-intgrt");
    double range = 0.0;
    descriptor->GetRange(&range);
    // Five times the source's range: 5 x 4 = 20.
    EXPECT_EQ(range, 20.0);
    double dtMs = 0.0;
    descriptor->GetSamplePeriod(&dtMs);
    EXPECT_EQ(dtMs, 0.1);
}

TEST(IntegrtTest, TimeConstantAtOrBelowZeroIsTheIdentityDescriptorIncluded)
{
    for (double tauS : {0.0, -2.0}) {
        SCOPED_TRACE(tauS);
        const std::vector<float> x = {1.0f, 2.0f, -3.0f, 0.25f};
        TRef<TIntegrator> filter(New<TIntegrator>(tauS));
        ConnectTo(filter.Get(), New<TVectorSource>(x, 0.1));
        TRef<IWaveDescriptorC> descriptor;
        filter->GetDescriptor(descriptor.Out());
        char units[64] = {};
        descriptor->GetUnits(units, 64);
        EXPECT_STREQ(units, "Volts");
        // Compared exactly, in reads of 3 and then 1: the identity may not even round a sample.
        EXPECT_EQ(ReadAll(filter.Get(), 3), x);
    }
}

} // namespace
} // namespace vk27
