/*
 * Takes magnitudes, quotients and square roots of complex numbers by way of a ratio of components
 * that is at most 1 in size, so that no large or tiny component is squared on its own.
 */
#include "spectral/CmplxD.h"

#include <cmath>

namespace vk27 {

double ComplexAbs(TCmplxD z)
{
    const double x = std::fabs(z.Re);
    const double y = std::fabs(z.Im);
    if (x == 0.0)
        return y;
    if (y == 0.0)
        return x;
    if (x >= y) {
        const double r = y / x;
        return x * std::sqrt(1.0 + r * r);
    }
    const double r = x / y;
    return y * std::sqrt(1.0 + r * r);
}

TCmplxD ComplexDiv(TCmplxD a, TCmplxD b)
{
    if (std::fabs(b.Re) >= std::fabs(b.Im)) {
        if (b.Re == 0.0) // and so b.Im == 0: let IEEE division say what a / 0 is
            return {a.Re / b.Re, a.Im / b.Re};
        const double r = b.Im / b.Re;
        const double d = b.Re + r * b.Im;
        return {(a.Re + r * a.Im) / d, (a.Im - r * a.Re) / d};
    }
    // (1+2i) / (3+4i) comes here: r = 0.75 and d = 6.25 give 0.44 + 0.08i.
    const double r = b.Re / b.Im;
    const double d = b.Im + r * b.Re;
    return {(a.Re * r + a.Im) / d, (a.Im * r - a.Re) / d};
}

TCmplxD ComplexSqrt(TCmplxD z)
{
    // Without this exit y / x would be 0 / 0.
    if (z.Re == 0.0 && z.Im == 0.0)
        return {0.0, 0.0};
    const double x = std::fabs(z.Re);
    const double y = std::fabs(z.Im);
    // w = sqrt((|z| + |Re z|) / 2), formed from the larger part so that its ratio stays below 1.
    double w;
    if (x >= y) {
        const double r = y / x;
        w = std::sqrt(x) * std::sqrt(0.5 * (1.0 + std::sqrt(1.0 + r * r)));
    } else {
        const double r = x / y;
        w = std::sqrt(y) * std::sqrt(0.5 * (r + std::sqrt(1.0 + r * r)));
    }
    if (z.Re >= 0.0)
        return {w, z.Im / (2.0 * w)};
    // Dividing by w avoids a subtraction that would lose digits when |z| is close to |Re z|. For
    // -3-4i, w = 2 and the root is 1-2i.
    const double im = z.Im >= 0.0 ? w : -w;
    return {y / (2.0 * w), im};
}

} // namespace vk27
