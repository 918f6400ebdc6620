// The leaky integrator by its step response and its limits.
#include "filters/IntegrtKernel.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace vk27 {
namespace {

TEST(IntegrtKernelTest, StepResponseIsTheLeakyIntegral)
{
    const double tauS = 0.05;
    const double dtMs = 0.1;
    TIntegratorKernel integrator;
    integrator.Design(tauS, dtMs);
    std::vector<float> x(20000, 2.0f);
    integrator.Process(x.data(), 9999);
    integrator.Process(x.data() + 10000, 9999);
    for (std::size_t n : {10u, 500u, 5000u, 19999u}) {
        // Output at time t of the step 2 through 1/(s + 1/tau): 2 tau (1 - e^(-t/tau)), with the
        // bilinear transform's half-sample offset at the start.
        const double tS = (n + 0.5) * dtMs / 1000.0;
        EXPECT_NEAR(x[n], 2.0 * tauS * (1.0 - std::exp(-tS / tauS)), 2e-6) << n;
    }
}

TEST(IntegrtKernelTest, TimeConstantAtOrBelowZeroIsTheIdentity)
{
    for (double tauS : {0.0, -1.0, std::nan("")}) {
        SCOPED_TRACE(tauS);
        TIntegratorKernel integrator;
        integrator.Design(tauS, 0.1);
        EXPECT_TRUE(integrator.IsIdentity());
        std::vector<float> x = {1.0f, -2.0f, 3.0f};
        integrator.Process(x.data(), 2);
        EXPECT_EQ(x, (std::vector<float>{1.0f, -2.0f, 3.0f}));
    }
}

} // namespace
} // namespace vk27
