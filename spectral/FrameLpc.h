#pragma once

#include "spectral/FFBFrame.h"
#include "spectral/LPC.h"
#include "spectral/LPCRoot.h"

#include <span>

namespace vk27 {

/// The settings of one formant analysis, as the calculator holds them.
struct TFrameLpcSettings {
    int Order = 14;           ///< prediction order, 0 ... kMaxLpcOrder
    double Alpha = 1.0;       ///< pre-emphasis coefficient
    double Weight = 1.0;      ///< weight of the middle half of the frame
    double LevelFactor = 1.0; ///< 4 / |range| of the channel
};

/// The LPC stage of a record whose samples are already read: buffer holds Order + 2 samples of
/// history and then n frame samples. Stores LevelDb, CoefCount = Order and c1 ... cp in Values,
/// LpcOrder = Order. False (LevelDb and values untouched) when the settings or sizes are bad or the
/// record cannot hold the order. coefs is the caller's work array of at least Order + 1 doubles.
[[nodiscard]] bool LpcIntoFrame(TLpcAnalyser& analyser, const TFrameLpcSettings& settings,
                                std::span<const float> buffer, int n, std::span<double> coefs,
                                TFFBFrame& record);

/// The root stage: for FrameLength > 0, the roots of the record's stored coefficients (CoefCount of
/// them) replace them, then F1 ... F3 are chosen and copied to F1Initial ... F3Initial. A record
/// with FrameLength <= 0 is left unchanged (true). False when the roots do not fit the record.
[[nodiscard]] bool FormantsIntoFrame(TLpcRootFinder& finder, double periodMs, TFFBFrame& record);

} // namespace vk27
