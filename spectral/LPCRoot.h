#pragma once

#include "spectral/CmplxD.h"
#include "spectral/FFBFrame.h"
#include "spectral/FFT.h"
#include "spectral/LPC.h"

#include <array>
#include <cstdint>
#include <span>

namespace vk27 {

/// At most this many seeds and this many factors are kept per polynomial.
constexpr int kMaxRootSeeds = 128;
constexpr int kMaxRootFactors = 128;
/// The seed spectrum has 2^8 points.
constexpr int kSeedExp = 8;

/// A quadratic factor z^2 + S z + Q; a single real root x is kept as (-x, 0) until its partner
/// comes.
struct TQuadFactor {
    double S = 0.0;
    double Q = 0.0;
};

/// One Laguerre refinement of a root of the monic polynomial z^d + poly[1] z^(d-1) + ... + poly[d]
/// (poly[0] = 1 is not read) from z, at most limit iterations. An exact root is accepted at once;
/// from the third iteration on, z is accepted when |Re p| and |Im p| are below 1e-10 times
/// sum |ck| |z|^(d-k), or both below 1e-20. False when the step is negligible or z stops moving
/// before acceptance, when the Laguerre denominator is zero, or when the iterations run out.
/// d must be at least 1 and poly must hold d + 1 values.
[[nodiscard]] bool LaguerreRoot(std::span<const double> poly, int d, TCmplxD& z, int limit);

/// Factor list to record: complex pairs become (frequency, bandwidth) in kHz for the sample period
/// periodMs, ascending in frequency (a later equal one after the earlier); real roots other than 0
/// follow, then the remainder's coefficients remainder[1 ... remainderDegree]. Sets PoleCount,
/// RealCount, CoefCount and SamplePeriod. False, with the three counts 0, when the record's capacity
/// cannot hold them all (or the arguments are bad).
[[nodiscard]] bool RootsToFormants(std::span<const TQuadFactor> factors, std::span<const double> remainder,
                                   int remainderDegree, double periodMs, TFFBFrame& record);

/// F1, F2, F3 from the record's pairs, limits 1.3, 3.1 and 4.2 kHz as floats: for each formant the
/// cursor passes pairs below the limit wider than 0.6 kHz; the pair it stops on is the formant when
/// below the limit, else the formant is 0; the cursor then moves one pair on in either case.
void ChooseFormants(TFFBFrame& record);

/// Roots of LPC polynomials: seeds from the LPC spectrum, Laguerre iteration with deflation in two
/// passes, formant pairs into a record. All work space is held here: a call allocates nothing.
/// One finder per thread.
class TLpcRootFinder {
public:
    TLpcRootFinder();

    /// The roots of z^p + c1 z^(p-1) + ... + cp (coefs[0] = c0 is taken as 1) into the record, and
    /// what could not be solved as the remainder's coefficients. p is 0 ... kMaxLpcOrder. False when
    /// the arguments are bad or the record cannot hold the result (counts then 0).
    [[nodiscard]] bool FormantsFromLpc(std::span<const double> coefs, int p, double periodMs,
                                       TFFBFrame& record);

    /// The same from coefficients c1 ... cp stored as floats (a record's own tail, copied first).
    [[nodiscard]] bool FormantsFromStoredLpc(std::span<const float> coefsFrom1, int p, double periodMs,
                                             TFFBFrame& record);

    /// Seeds from the peaks of 1/|A|^2 on the 256-point grid (k = 1 ... 127); returns their count.
    /// Index 256 (order 256) is folded onto 0, which is exact on that grid.
    int SeedsFromSpectrum(std::span<const double> coefs, int p);

    /// Appends one seed factor; false when the seed list is full.
    bool AddSeed(TQuadFactor seed);

    /// Appends up to `count` seeds z^2 + s z + 1, s = -2, -2 + h, ..., h = 2 / count.
    void AddSpreadSeeds(int count);

    /// One pass over the seeds from `firstSeed` on, deflating Poly of degree Degree; see Laguerre.
    void FindRoots(int firstSeed, int limit);

    // State after a solve, for tests and diagnostics.
    [[nodiscard]] int Degree() const { return DegreeValue; }
    [[nodiscard]] std::span<const TQuadFactor> Factors() const
    {
        return {FactorList.data(), static_cast<std::size_t>(FactorCount)};
    }
    [[nodiscard]] std::span<const TQuadFactor> Seeds() const
    {
        return {SeedList.data(), static_cast<std::size_t>(SeedCount)};
    }
    [[nodiscard]] std::span<const double> Remainder() const
    {
        return {Poly.data(), static_cast<std::size_t>(DegreeValue) + 1};
    }

    /// Loads a monic polynomial (poly[0] ignored) and clears seeds and factors.
    [[nodiscard]] bool Load(std::span<const double> poly, int degree);

private:
    void StoreRealRoot(double x);
    void Deflate1(double x);
    void Deflate2(double s, double q);

    TFFTPlan SeedPlan; // built once: the seed spectrum is one small transform per frame
    std::array<float, (1 << kSeedExp) + 2> Spectrum;
    std::array<double, (1 << (kSeedExp - 1)) + 1> Power;
    std::array<double, kMaxLpcOrder + 1> Poly;
    std::array<double, kMaxLpcOrder + 1> Coefs;
    std::array<TQuadFactor, kMaxRootSeeds> SeedList;
    std::array<TQuadFactor, kMaxRootFactors> FactorList;
    int DegreeValue = 0;
    int SeedCount = 0;
    int FactorCount = 0;
    int WaitingReal = -1; ///< index of a factor holding one real root, -1 when none waits
};

} // namespace vk27
