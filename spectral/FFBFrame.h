#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vk27 {

/// One formant analysis frame. Records are created by the formant list with room for a number of
/// values and chained in time order; the list owns them, Next and Prev do not.
/// Values holds PoleCount pairs (frequency kHz, bandwidth kHz) in ascending frequency, then
/// RealCount real roots, then CoefCount polynomial coefficients; before root finding only the
/// predictor coefficients c1 ... cp.
struct TFFBFrame {
    /// capacity is limited to 0 ... kMaxLpcOrder values; lpcOrder is stored as given.
    TFFBFrame(int capacity, int lpcOrder);

    TFFBFrame* Next = nullptr;
    TFFBFrame* Prev = nullptr;
    std::int32_t FrameStart = 0;
    std::int32_t FrameLength = 0; ///< 0: no analysis (an unvoiced stretch)
    std::int32_t SpanStart = 0;
    std::int32_t SpanLength = 0;
    std::int32_t AvgWidth = 0;
    std::int32_t LpcOrder = 0;
    float Param1 = 0.f, Param2 = 0.f, Param3 = 0.f;
    float LevelDb = -100.f;
    float F1 = 0.f, F2 = 0.f, F3 = 0.f;
    float F1Initial = 0.f, F2Initial = 0.f, F3Initial = 0.f;
    std::int32_t PoleCount = 0;
    std::int32_t RealCount = 0;
    std::int32_t CoefCount = 0;
    double SamplePeriod = 0.0; ///< ms
    std::vector<float> Values; ///< sized to the capacity at creation and never resized

    [[nodiscard]] int Capacity() const { return static_cast<int>(Values.size()); }

    /// Stores predictor coefficients c1 ... cp (coefs[0] is c0 and not stored): CoefCount = p,
    /// PoleCount = RealCount = 0. False (record untouched) when p exceeds the capacity or the span.
    [[nodiscard]] bool SetCoefs(std::span<const double> coefs, int p);

    /// The formant pairs, real roots and coefficients as stored (views into Values).
    [[nodiscard]] std::span<const float> Poles() const;
    [[nodiscard]] std::span<const float> Reals() const;
    [[nodiscard]] std::span<const float> Coefs() const;
};

} // namespace vk27
