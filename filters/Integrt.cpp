#include "filters/Integrt.h"

#include <string>

namespace vk27 {

namespace {

// Names cross interfaces in buffers of this size.
constexpr std::int32_t kNameLength = 256;

} // namespace

std::string IntegratedUnits(std::string_view units)
{
    if (units.size() >= 3 && units.ends_with("/s"))
        return std::string(units.substr(0, units.size() - 2));
    return std::string(units) + "-s";
}

void TIntegrator::GetDescriptor(IWaveDescriptorC** descriptor)
{
    if (descriptor == nullptr)
        return;
    TRef<IWaveDescriptorC> passed;
    SISOFilter::GetDescriptor(passed.Out());
    if (Kernel.IsIdentity() || !passed) {
        *descriptor = passed.Detach();
        return;
    }
    // A copy: the source may hand out a descriptor it keeps using itself.
    TRef<IWaveDescriptorC> changed(CopyDescriptor(passed.Get()));
    double range = 0.0;
    changed->GetRange(&range);
    changed->SetRange(range * 5.0);
    char text[kNameLength] = {};
    changed->GetUnits(text, kNameLength);
    changed->SetUnits(IntegratedUnits(text).c_str());
    changed->GetChannelName(text, kNameLength);
    changed->SetChannelName((std::string(text) + "-intgrt").c_str());
    *descriptor = changed.Detach();
}

} // namespace vk27
