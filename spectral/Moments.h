// Spectral moments of a linear power spectrum and the smooth curve that has them: the
// maximum-entropy density exp(u0 + u1 z + ... + u4 z^4) over the standardised frequency z.
#pragma once

#include "spectral/SpecCalc.h"

#include <array>

namespace vk27 {

struct TSpecMoments {
    double Power = 1.0; ///< sum of bins 1 ... 511 (1 when 0)
    double Mean = 0.0;  ///< kHz
    double Std = 1.0;   ///< kHz (1 when 0)
    double Skew = 0.0;
    double Kurt = 0.0; ///< excess
};

/// Moments over bins 1 ... 511 (DC and Nyquist left out) of a linear spectrum sampled every
/// samplePeriodMs.
[[nodiscard]] TSpecMoments SpectralMoments(const TSpectrum& spectrum, double samplePeriodMs);

struct TMomentFit {
    std::array<double, 5> U{}; ///< u0 ... u4
    double Error = 0.0;        ///< sum of the squared errors of moments 0 ... 4
    int Steps = 0;
};

/// The coefficients whose density over bins 1 ... 511 has the standardised moments 1, 0, 1, skew
/// and kurt + 3: damped Newton steps on the moment equations (every eighth bin), each direction
/// from a regularised singular-value solve. The exponent is capped at -ln P, so that no bin of
/// the curve exceeds 1 (0 dB) and nothing overflows.
[[nodiscard]] TMomentFit FitMoments(const TSpecMoments& m, double samplePeriodMs);

/// Replaces every bin of spectrum by the fitted curve P exp(u . z^i) at its standardised
/// frequency z.
void MomentCurve(TSpectrum& spectrum, const TSpecMoments& m, const TMomentFit& fit, double samplePeriodMs);

} // namespace vk27
