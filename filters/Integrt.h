// The built-in leaky integrator.
#pragma once

#include "filters/IntegrtKernel.h"
#include "filters/SISOFilt.h"

#include <string>
#include <string_view>

namespace vk27 {

/// Integrates through 1 / (s + 1/TimeConstant): an input in units gives units x seconds (a DC
/// input x gives x TimeConstant). The descriptor passed on says so: range x 5, units "m/s"
/// become "m" and others get "-s", the channel name gets "-intgrt". A time constant <= 0 is
/// the identity, descriptor included.
class TIntegrator : public SISOInPlace {
public:
    explicit TIntegrator(double timeConstantS) : TimeConstant(timeConstantS) {}

    void GetDescriptor(IWaveDescriptorC** descriptor) override;
    void Design(double dtMs) override { Kernel.Design(TimeConstant, dtMs); }
    void Process(float* buffer, std::int32_t last) override { Kernel.Process(buffer, last); }

private:
    double TimeConstant;
    TIntegratorKernel Kernel;
};

/// The units name of an integral: a trailing "/s" is removed from a name of 3 characters or
/// more, any other name gets "-s" appended.
[[nodiscard]] std::string IntegratedUnits(std::string_view units);

} // namespace vk27
