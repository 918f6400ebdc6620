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

// Counts come from files and editors as well as from the writers here: the views are cut to what
// Values holds, so a bad count gives a short view, never a read past the end.
namespace {

std::span<const float> Part(const std::vector<float>& values, std::int64_t start, std::int64_t count)
{
    const std::int64_t size = static_cast<std::int64_t>(values.size());
    start = std::clamp<std::int64_t>(start, 0, size);
    count = std::clamp<std::int64_t>(count, 0, size - start);
    return std::span<const float>(values).subspan(static_cast<std::size_t>(start),
                                                  static_cast<std::size_t>(count));
}

} // namespace

std::span<const float> TFFBFrame::Poles() const
{
    return Part(Values, 0, 2 * std::int64_t{PoleCount});
}

std::span<const float> TFFBFrame::Reals() const
{
    return Part(Values, 2 * std::int64_t{PoleCount}, RealCount);
}

std::span<const float> TFFBFrame::Coefs() const
{
    return Part(Values, 2 * std::int64_t{PoleCount} + RealCount, CoefCount);
}

} // namespace vk27
