#pragma once

namespace vk27 {

/// A complex number in 64-bit floats for the root finder; plain data, no hidden normalisation.
struct TCmplxD {
    double Re = 0.0;
    double Im = 0.0;
};

inline TCmplxD operator+(TCmplxD a, TCmplxD b)
{
    return {a.Re + b.Re, a.Im + b.Im};
}
inline TCmplxD operator-(TCmplxD a, TCmplxD b)
{
    return {a.Re - b.Re, a.Im - b.Im};
}
inline TCmplxD operator*(TCmplxD a, TCmplxD b)
{
    return {a.Re * b.Re - a.Im * b.Im, a.Re * b.Im + a.Im * b.Re};
}
inline TCmplxD operator*(double s, TCmplxD a)
{
    return {s * a.Re, s * a.Im};
}
inline bool operator==(TCmplxD a, TCmplxD b)
{
    return a.Re == b.Re && a.Im == b.Im;
}

/// |z| without overflow or needless underflow: the larger magnitude times sqrt(1 + ratio^2).
[[nodiscard]] double ComplexAbs(TCmplxD z);

/// a / b by Smith's method (no overflow in the intermediate |b|^2). Division by exact zero gives
/// infinities or NaN as IEEE division does; callers that cannot allow that test b first.
[[nodiscard]] TCmplxD ComplexDiv(TCmplxD a, TCmplxD b);

/// The principal square root (real part >= 0), computed from the larger component so that
/// neither a huge nor a tiny argument overflows or loses all its digits.
[[nodiscard]] TCmplxD ComplexSqrt(TCmplxD z);

} // namespace vk27
