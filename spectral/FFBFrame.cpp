#include "spectral/FFBFrame.h"

#include "spectral/LPC.h"

#include <algorithm>

namespace vk27 {

TFFBFrame::TFFBFrame(int capacity, int lpcOrder)
    : LpcOrder(lpcOrder), Values(static_cast<std::size_t>(std::clamp(capacity, 0, kMaxLpcOrder)))
{
}

bool TFFBFrame::SetCoefs(std::span<const double> coefs, int p)
{
    if (p < 0 || p > Capacity() || coefs.size() < static_cast<std::size_t>(p) + 1)
        return false;
    for (int j = 1; j <= p; ++j)
        Values[j - 1] = static_cast<float>(coefs[j]);
    PoleCount = 0;
    RealCount = 0;
    CoefCount = p;
    return true;
}

// The counts are checked against the capacity by every writer, so the views stay inside Values.
std::span<const float> TFFBFrame::Poles() const
{
    return std::span<const float>(Values).subspan(0, 2 * static_cast<std::size_t>(PoleCount));
}

std::span<const float> TFFBFrame::Reals() const
{
    return std::span<const float>(Values).subspan(2 * static_cast<std::size_t>(PoleCount), RealCount);
}

std::span<const float> TFFBFrame::Coefs() const
{
    return std::span<const float>(Values).subspan(2 * static_cast<std::size_t>(PoleCount) + RealCount,
                                                  CoefCount);
}

} // namespace vk27
