// The tone generator against the closed form it adds.
#include "filters/SineKernel.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

namespace vk27 {
namespace {

// Adds a tone to a constant 1 in two unequal calls and compares each sample with the closed-form
// cosine, so the phase must carry on from the first call into the second. The zero-frequency row
// reduces to a constant: 2 cos 60 degrees = 1, which makes each sample 2.
TEST(SineKernelTest, AddsTheToneAcrossCalls)
{
    struct TCase {
        const char* Name;
        double FrequencyHz;
        double Magnitude;
        double PhaseDeg;
    };
    const TCase cases[] = {
        {"tone", 440.0, 0.5, 30.0},
        {"zero frequency is a constant", 0.0, 2.0, 60.0},
        {"negative phase", 1000.0, 1.0, -90.0},
    };
    const double dtMs = 1000.0 / 22050.0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TSinePhasor tone;
        tone.Design(c.FrequencyHz, c.Magnitude, c.PhaseDeg, dtMs);
        std::vector<float> x(5000, 1.0f);
        tone.Process(x.data(), 999);
        // The count argument is the last index, inclusive: 999 covers samples 0 to 999, and 3999
        // from there covers 1000 to 4999.
        tone.Process(x.data() + 1000, 3999);
        for (std::size_t n = 0; n < x.size(); ++n) {
            const double expected =
                1.0 + c.Magnitude * std::cos(2.0 * std::numbers::pi * c.FrequencyHz * n * dtMs / 1000.0 +
                                             c.PhaseDeg * std::numbers::pi / 180.0);
            // 32-bit output; the rotation's drift over 5000 samples is far smaller.
            ASSERT_NEAR(x[n], expected, 1e-6) << n;
        }
    }
}

} // namespace
} // namespace vk27
