/*
 * Keeps running sums of log-area ratios, so that a smoothed predictor follows from adding the
 * incoming frame and removing the outgoing one. AddFrame and RemoveFrame convert through ToLar
 * into Scratch; AverageCoefs divides the sums by ValidCount and converts back. TotalCount counts
 * the frames offered, ValidCount those that converted, and a change of order clears sums and
 * counts.
 */
#include "spectral/LarAverage.h"

#include <algorithm>
#include <cstddef>

namespace vk27 {

bool TLarSums::SetOrder(int order)
{
    const int clamped = ClampLpcOrder(order);
    if (clamped == Order)
        return false;
    Order = clamped;
    ClearSums();
    return true;
}

void TLarSums::ClearSums()
{
    LarSum.fill(0.0);
    ValidCount = 0;
    TotalCount = 0;
}

bool TLarSums::ToLar(std::span<const double> coefs)
{
    if (coefs.size() < static_cast<std::size_t>(Order) + 1)
        return false;
    std::copy_n(coefs.begin(), Order + 1, Scratch.begin());
    return LpcToLar(std::span<double>(Scratch.data(), static_cast<std::size_t>(Order) + 1), Order);
}

bool TLarSums::AddFrame(std::span<const double> coefs)
{
    ++TotalCount;
    if (!ToLar(coefs))
        return false;
    for (int i = 1; i <= Order; ++i)
        LarSum[i] += Scratch[i];
    ++ValidCount;
    return true;
}

// The caller must pass the same coefficients under the same order as when adding: a frame that
// failed to convert then fails here too, and ValidCount and the sums stay in step.
void TLarSums::RemoveFrame(std::span<const double> coefs)
{
    if (TotalCount <= 1) {
        ClearSums();
        return;
    }
    --TotalCount;
    if (!ToLar(coefs))
        return;
    for (int i = 1; i <= Order; ++i)
        LarSum[i] -= Scratch[i];
    --ValidCount;
}

bool TLarSums::AverageCoefs(std::span<double> coefs)
{
    if (ValidCount < 1 || coefs.size() < static_cast<std::size_t>(Order) + 1)
        return false;
    coefs[0] = 0.0;
    for (int i = 1; i <= Order; ++i)
        coefs[i] = LarSum[i] / ValidCount;
    return LarToLpc(coefs, Order);
}

bool TLarSums::AverageCoefs(TFFBFrame& target)
{
    if (ValidCount < 1 || Order > target.Capacity())
        return false;
    if (!AverageCoefs(std::span<double>(Scratch.data(), static_cast<std::size_t>(Order) + 1)))
        return false;
    return target.SetCoefs(std::span<const double>(Scratch.data(), static_cast<std::size_t>(Order) + 1),
                           Order);
}

} // namespace vk27
