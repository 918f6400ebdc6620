/*
 * Factors a predictor polynomial into quadratics z^2 + S z + Q and turns them into the frequency
 * and bandwidth pairs, real roots and leftover coefficients of a record. Load resets the working
 * polynomial, seeds then come from dips of its spectrum or from an even spread, and FindRoots
 * refines each seed and divides the found root out. The polynomial, its falling degree and the
 * seed and factor lists are members changed by these steps, so seeds must be added after Load and
 * a finder serves one solve at a time.
 */
#include "spectral/LPCRoot.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace vk27 {

namespace {

constexpr double kRealImagLimit = 1e-8; // |Im z| below this: the root is real
constexpr float kFormantLimitKHz[3] = {1.3f, 3.1f, 4.2f};
constexpr double kWideBandwidthKHz = 0.6;
// Keeps the logarithms finite: no bin can exceed 100 dB after the sign change.
constexpr double kPowerFloor = 1e-10;

} // namespace

// Laguerre iteration from z on a polynomial of degree d whose leading coefficient is taken as 1;
// poly[0] is not read. On true, z is the root. Each estimate is tested at the start of a pass, so
// the step of the last pass goes untested.
bool LaguerreRoot(std::span<const double> poly, int d, TCmplxD& z, int limit)
{
    if (d < 1 || poly.size() < static_cast<std::size_t>(d) + 1)
        return false;
    const double dd = d;
    for (int iter = 0; iter < limit; ++iter) {
        TCmplxD p{1.0, 0.0}, dp{}, d2p{};
        for (int k = 1; k <= d; ++k) {
            // Horner's scheme for value and derivatives together. The order matters, as each line
            // needs the previous pass's value of the next; d2p gathers half the second derivative,
            // hence the doubling below.
            d2p = d2p * z + dp;
            dp = dp * z + p;
            p = p * z + TCmplxD{poly[k], 0.0};
        }
        d2p = 2.0 * d2p;
        // An exact root (silence gives z^p, and a seed may sit on a root) is accepted before G = p'/p
        // divides by it.
        if (p.Re == 0.0 && p.Im == 0.0)
            return true;
        if (iter >= 2) {
            const double absZ = ComplexAbs(z);
            // The bound is the sum of the terms' magnitudes at |z|, so the tolerance follows the
            // size of the rounding error in p.
            double bound = 1.0;
            for (int k = 1; k <= d; ++k)
                bound = bound * absZ + std::fabs(poly[k]);
            if (std::fabs(p.Re) < 1e-10 * bound && std::fabs(p.Im) < 1e-10 * bound)
                return true;
            if (std::fabs(p.Re) < 1e-20 && std::fabs(p.Im) < 1e-20)
                return true;
        }
        const TCmplxD g = ComplexDiv(dp, p);
        const TCmplxD h = g * g - ComplexDiv(d2p, p);
        const TCmplxD s = ComplexSqrt((dd - 1.0) * (dd * h - g * g));
        const TCmplxD plus = g + s;
        const TCmplxD minus = g - s;
        // The larger denominator avoids cancellation and gives the shorter step. For z^2 - 1 at z
        // = 2, g = 4/3 and s = 2/3, so den = 2, the step is 1 and z lands on the root 1.
        const TCmplxD den = ComplexAbs(plus) > ComplexAbs(minus) ? plus : minus;
        if (den.Re == 0.0 && den.Im == 0.0)
            return false;
        const TCmplxD step = ComplexDiv(TCmplxD{dd, 0.0}, den);
        const TCmplxD next = z - step;
        const bool moves =
            std::fabs(step.Re) >= 1e-12 * std::fabs(z.Re) || std::fabs(step.Im) >= 1e-12 * std::fabs(z.Im);
        if (!moves || next == z)
            return false;
        z = next;
    }
    return false;
}

// Values is filled in the order pairs, real roots, remainder coefficients. The counts are cleared
// first and set last, so a failure leaves an empty record.
bool RootsToFormants(std::span<const TQuadFactor> factors, std::span<const double> remainder,
                     int remainderDegree, double periodMs, TFFBFrame& record)
{
    record.PoleCount = 0;
    record.RealCount = 0;
    record.CoefCount = 0;
    record.SamplePeriod = periodMs;
    if (remainderDegree < 0 || remainder.size() < static_cast<std::size_t>(remainderDegree) + 1 ||
        !(periodMs > 0.0))
        return false;

    // Count first: nothing is written unless everything fits.
    std::int64_t poles = 0, reals = 0;
    for (const TQuadFactor& f : factors) {
        const double disc = f.S * f.S / 4.0 - f.Q;
        if (disc < 0.0) {
            ++poles;
            continue;
        }
        // Zero roots are dropped, and Q = 0 marks a factor with the single root -S. This count
        // must follow the same cases as the writing loops below, or the capacity check would not
        // cover them.
        if (f.Q != 0.0) {
            const double root = std::sqrt(disc);
            reals += (-f.S / 2.0 - root != 0.0) + (-f.S / 2.0 + root != 0.0);
        } else {
            reals += f.S != 0.0;
        }
    }
    if (2 * poles + reals + remainderDegree > record.Capacity())
        return false;

    float* values = record.Values.data();
    // The period is in milliseconds, so radians per sample become kHz: at 0.1 ms an angle of pi /
    // 2 is 2.5 kHz.
    const double toKHz = 1.0 / (2.0 * std::numbers::pi * periodMs);
    std::int32_t poleCount = 0;
    for (const TQuadFactor& f : factors) {
        const double disc = f.S * f.S / 4.0 - f.Q;
        if (disc >= 0.0)
            continue;
        double angle = std::numbers::pi / 2.0;
        if (f.S != 0.0) {
            // The root is -S/2 + i sqrt(-disc). For S > 0 it lies left of the imaginary axis and
            // atan comes out negative: S = 1, Q = 1 gives -pi/3, moved to 2 pi/3.
            angle = std::atan(-2.0 * std::sqrt(-disc) / f.S);
            if (angle < 0.0)
                angle += std::numbers::pi;
        }
        const float freq = static_cast<float>(angle * toKHz);
        // Q is the squared radius, above 0 whenever disc < 0, so the logarithm exists. A root
        // outside the unit circle gives a negative bandwidth.
        const float bandwidth = static_cast<float>(-std::log(f.Q) * toKHz);
        // Insertion keeps the pairs ascending; an equal frequency goes after the earlier one.
        std::int32_t at = poleCount;
        while (at > 0 && values[2 * (at - 1)] > freq) {
            values[2 * at] = values[2 * (at - 1)];
            values[2 * at + 1] = values[2 * (at - 1) + 1];
            --at;
        }
        values[2 * at] = freq;
        values[2 * at + 1] = bandwidth;
        ++poleCount;
    }
    std::int32_t realCount = 0;
    float* realOut = values + 2 * poleCount;
    for (const TQuadFactor& f : factors) {
        const double disc = f.S * f.S / 4.0 - f.Q;
        if (disc < 0.0)
            continue;
        if (f.Q != 0.0) {
            const double root = std::sqrt(disc);
            for (const double x : {-f.S / 2.0 - root, -f.S / 2.0 + root})
                if (x != 0.0)
                    realOut[realCount++] = static_cast<float>(x);
        } else if (f.S != 0.0) {
            realOut[realCount++] = static_cast<float>(-f.S);
        }
    }
    float* coefOut = realOut + realCount;
    for (int k = 1; k <= remainderDegree; ++k)
        coefOut[k - 1] = static_cast<float>(remainder[k]);
    record.PoleCount = poleCount;
    record.RealCount = realCount;
    record.CoefCount = remainderDegree;
    return true;
}

// Relies on the ascending order of the pairs. One cursor serves all three searches and passes over
// pairs wider than 0.6 kHz. Narrow pairs at 1.5, 2.5 and 3.5 kHz give F1 = 0, F2 = 2.5 and F3 =
// 3.5.
void ChooseFormants(TFFBFrame& record)
{
    const std::span<const float> pairs = record.Poles();
    const std::size_t count = pairs.size() / 2;
    float chosen[3] = {0.f, 0.f, 0.f};
    std::size_t cursor = 0;
    for (int f = 0; f < 3; ++f) {
        const float limit = kFormantLimitKHz[f];
        while (cursor < count && pairs[2 * cursor] < limit && pairs[2 * cursor + 1] > kWideBandwidthKHz)
            ++cursor;
        if (cursor < count && pairs[2 * cursor] < limit)
            chosen[f] = pairs[2 * cursor];
        // The pair that ended the search is used up even when it was above the limit.
        ++cursor;
    }
    record.F1 = chosen[0];
    record.F2 = chosen[1];
    record.F3 = chosen[2];
}

TLpcRootFinder::TLpcRootFinder() : SeedPlan(kSeedExp)
{
    Poly.fill(0.0);
    Coefs.fill(0.0);
}

bool TLpcRootFinder::Load(std::span<const double> poly, int degree)
{
    if (degree < 0 || degree > kMaxLpcOrder || poly.size() < static_cast<std::size_t>(degree) + 1)
        return false;
    Poly[0] = 1.0;
    for (int k = 1; k <= degree; ++k)
        Poly[k] = poly[k];
    DegreeValue = degree;
    SeedCount = 0;
    FactorCount = 0;
    WaitingReal = -1;
    return true;
}

// Dips of the predictor's power spectrum are the peaks of its inverse, near which strong
// resonances lie. RealFFT's factor of two shifts every level equally and cancels in the
// differences below.
int TLpcRootFinder::SeedsFromSpectrum(std::span<const double> coefs, int p)
{
    SeedCount = 0;
    if (p < 0 || p > kMaxLpcOrder || coefs.size() < static_cast<std::size_t>(p) + 1)
        return 0;
    constexpr int kPoints = 1 << kSeedExp;
    constexpr int kHalf = kPoints / 2;
    Spectrum.fill(0.0f);
    Spectrum[0] = 1.0f;
    // e^(-2 pi i k 256 / 256) = 1: coefficient 256 adds to bin 0's term exactly.
    for (int k = 1; k <= p; ++k)
        Spectrum[k % kPoints] += static_cast<float>(coefs[k]);
    if (!SeedPlan.RealFFT(Spectrum, kSeedExp))
        return 0;
    for (int k = 0; k <= kHalf; ++k) {
        const double re = Spectrum[2 * k], im = Spectrum[2 * k + 1];
        Power[k] = std::max(re * re + im * im, kPowerFloor);
    }
    for (int k = 1; k < kHalf && SeedCount < kMaxRootSeeds; ++k) {
        // Strict on one side only: a dip two bins wide counts once, and the parabola below always
        // has curvature.
        if (!(Power[k] <= Power[k - 1] && Power[k] < Power[k + 1]))
            continue;
        const double l0 = -10.0 * std::log10(Power[k]);
        const double lm = -10.0 * std::log10(Power[k - 1]);
        const double lp = -10.0 * std::log10(Power[k + 1]);
        // Vertex of the parabola through three levels: lm = 4, l0 = 10, lp = 8 gives offset 0.25.
        // The width is where that parabola has fallen by 3 dB, here sqrt(3/4) bins.
        const double offset = (lm - lp) * 0.5 / (lm + lp - 2.0 * l0);
        const double nu = (k + offset) / kHalf;
        const double width = std::sqrt(3.0 / (l0 - (lm + lp) / 2.0)) / kHalf;
        const double radius = std::exp(-std::numbers::pi * width);
        SeedList[SeedCount++] = {-2.0 * radius * std::cos(std::numbers::pi * nu), radius * radius};
    }
    return SeedCount;
}

bool TLpcRootFinder::AddSeed(TQuadFactor seed)
{
    if (SeedCount >= kMaxRootSeeds)
        return false;
    SeedList[SeedCount++] = seed;
    return true;
}

// Seeds on the unit circle from angle 0 to just below pi / 2, evenly spaced in S: a count of 4
// gives S = -2, -1.5, -1 and -0.5.
void TLpcRootFinder::AddSpreadSeeds(int count)
{
    if (count <= 0)
        return;
    const double step = 2.0 / count;
    for (int i = 0; i < count && SeedCount < kMaxRootSeeds; ++i)
        SeedList[SeedCount++] = {-2.0 + i * step, 1.0};
}

// Synthetic division by z - x; ascending k is required, as each step uses the quotient term just
// made. z^2 - 3z + 2 with x = 1 becomes z - 2.
void TLpcRootFinder::Deflate1(double x)
{
    for (int k = 1; k < DegreeValue; ++k)
        Poly[k] += x * Poly[k - 1];
    --DegreeValue;
}

// The same division by z^2 + s z + q, again in ascending order and with the remainder dropped.
void TLpcRootFinder::Deflate2(double s, double q)
{
    Poly[1] -= s;
    for (int k = 2; k <= DegreeValue - 2; ++k)
        Poly[k] -= s * Poly[k - 1] + q * Poly[k - 2];
    DegreeValue -= 2;
}

// Real roots are joined in twos: 0.5 waits as {-0.5, 0}, then -0.25 turns that entry into {-0.25,
// -0.125}.
void TLpcRootFinder::StoreRealRoot(double x)
{
    if (WaitingReal >= 0) {
        TQuadFactor& f = FactorList[WaitingReal];
        const double x1 = -f.S;
        f = {-(x1 + x), x1 * x};
        WaitingReal = -1;
        return;
    }
    WaitingReal = FactorCount;
    FactorList[FactorCount++] = {-x, 0.0};
}

// Each seed removes one real root or one conjugate pair. The first seed that fails ends the loop,
// and the undivided polynomial stays for another call.
void TLpcRootFinder::FindRoots(int firstSeed, int limit)
{
    int seed = std::max(firstSeed, 0);
    while (DegreeValue > 2 && FactorCount < kMaxRootFactors && seed < SeedCount) {
        const TQuadFactor& from = SeedList[seed++];
        // Start at the seed's upper root; without the limit at 0, a seed with real roots would
        // give a NaN.
        TCmplxD z{-from.S / 2.0, std::sqrt(std::max(from.Q - from.S * from.S / 4.0, 0.0))};
        if (!LaguerreRoot(std::span<const double>(Poly.data(), DegreeValue + 1), DegreeValue, z, limit))
            break;
        if (std::fabs(z.Im) < kRealImagLimit) {
            Deflate1(z.Re);
            StoreRealRoot(z.Re);
            continue;
        }
        const double s = -2.0 * z.Re;
        const double q = z.Re * z.Re + z.Im * z.Im;
        FactorList[FactorCount++] = {s, q};
        Deflate2(s, q);
    }
    if (DegreeValue >= 1 && DegreeValue <= 2 && FactorCount < kMaxRootFactors) {
        // What is left is already a factor. For degree 1, Q = 0 adds a zero root that
        // RootsToFormants drops.
        FactorList[FactorCount++] = {Poly[1], DegreeValue == 2 ? Poly[2] : 0.0};
        DegreeValue = 0;
    }
}

bool TLpcRootFinder::FormantsFromLpc(std::span<const double> coefs, int p, double periodMs, TFFBFrame& record)
{
    if (!Load(coefs, p)) {
        record.PoleCount = record.RealCount = record.CoefCount = 0;
        return false;
    }
    SeedsFromSpectrum(coefs, p);
    // One seed per possible pair: order 14 wants 7, so 5 spectral seeds are topped up with 2
    // spread ones.
    const int wanted = (p + 1) / 2;
    if (SeedCount < wanted)
        AddSpreadSeeds(wanted - SeedCount);
    FindRoots(0, 8);
    if (DegreeValue > 0) {
        // Second attempt on what remains, with fresh seeds and more iterations; the factors
        // already found are kept.
        const int spread = (DegreeValue + 1) / 2;
        SeedCount = 0;
        AddSpreadSeeds(spread);
        FindRoots(0, 20);
    }
    return RootsToFormants(Factors(), Remainder(), DegreeValue, periodMs, record);
}

bool TLpcRootFinder::FormantsFromStoredLpc(std::span<const float> coefsFrom1, int p, double periodMs,
                                           TFFBFrame& record)
{
    if (p < 0 || p > kMaxLpcOrder || coefsFrom1.size() < static_cast<std::size_t>(p)) {
        record.PoleCount = record.RealCount = record.CoefCount = 0;
        return false;
    }
    // Copied first: the record's tail is both the source and the destination.
    Coefs[0] = 1.0;
    for (int k = 1; k <= p; ++k)
        Coefs[k] = coefsFrom1[k - 1];
    return FormantsFromLpc(std::span<const double>(Coefs.data(), static_cast<std::size_t>(p) + 1), p,
                           periodMs, record);
}

} // namespace vk27
