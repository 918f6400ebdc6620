#pragma once

#include "spectral/FFBFrame.h"
#include "spectral/LPC.h"

#include <array>
#include <cstdint>
#include <span>

namespace vk27 {

/// Running sums of log-area ratios for smoothing predictors over neighbouring frames: one frame's
/// contribution is added or removed per step. The sums are doubles: after thousands of adds and
/// removes a float sum keeps the rounding of frames long gone.
class TLarSums {
public:
    explicit TLarSums(int order) : Order(ClampLpcOrder(order)) { ClearSums(); }

    /// Sets the order (limited to 1 ... kMaxLpcOrder) and clears the sums when it changes; true
    /// when it changed.
    bool SetOrder(int order);
    [[nodiscard]] int GetOrder() const { return Order; }

    void ClearSums();

    /// Counts the frame's predictor c0 ... cp (p = the order) and adds its ratios when it converts.
    /// True when it was added.
    bool AddFrame(std::span<const double> coefs);

    /// Takes a frame added before out again; with at most one frame counted this clears the sums.
    void RemoveFrame(std::span<const double> coefs);

    /// The predictor of the mean ratios into the record: CoefCount = order, PoleCount = RealCount = 0.
    /// False (record untouched) when no frame was added or the record cannot hold the order.
    [[nodiscard]] bool AverageCoefs(TFFBFrame& target);

    /// The mean predictor c0 ... cp as doubles; false when no frame was added or coefs is short.
    [[nodiscard]] bool AverageCoefs(std::span<double> coefs);

    [[nodiscard]] std::int32_t GetValidCount() const { return ValidCount; }
    [[nodiscard]] std::int32_t GetTotalCount() const { return TotalCount; }

private:
    bool ToLar(std::span<const double> coefs);

    int Order;
    std::array<double, kMaxLpcOrder + 1> LarSum{}; // indexed from 1
    std::array<double, kMaxLpcOrder + 1> Scratch{};
    std::int32_t ValidCount = 0;
    std::int32_t TotalCount = 0;
};

} // namespace vk27
