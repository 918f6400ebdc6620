// Small first-order filters that work in place on a stretch of a buffer, used inside other
// filters and analyses (the glottal analysis chains them). Plain objects, not counted.
#pragma once

#include "filters/FirstOrder.h"

#include <cstdint>

namespace vk27 {

/// The identity; the base of the family. Design takes the sample interval in milliseconds;
/// Process changes buffer[first..last] in place and does nothing when last < first. State
/// carries from one call to the next until the next Design.
class TInPlace {
public:
    virtual ~TInPlace() = default;
    virtual void Design(double dtMs);
    virtual void Process(float* buffer, std::int32_t last, std::int32_t first);
};

/// y = -x.
class TInvert : public TInPlace {
public:
    void Process(float* buffer, std::int32_t last, std::int32_t first) override;
};

/// First difference y = x - x_prev, starting from x_prev = 0.
class TDif1 : public TInPlace {
public:
    void Design(double dtMs) override;
    void Process(float* buffer, std::int32_t last, std::int32_t first) override;

private:
    double XPrev = 0.0;
};

enum class TFirstOrderKind { LowPass, HighPass };

/// A first-order stage with time constant tauMs and pole p = e^(-dt/tau); tauMs <= 0 (or a
/// pair that gives no usable pole) is the identity.
class TFirstOrderInPlace : public TInPlace {
public:
    TFirstOrderInPlace(TFirstOrderKind kind, double tauMs) : Kind(kind), TauMs(tauMs) {}
    void Design(double dtMs) override;
    void Process(float* buffer, std::int32_t last, std::int32_t first) override;

private:
    TFirstOrderKind Kind;
    double TauMs;
    bool Identity = true;
    TFirstOrderSection Section;
};

/// Low-pass y = (x + x_prev) g + p y_prev with g = (1 - p) / 2: unit DC gain.
class TLPF1 : public TFirstOrderInPlace {
public:
    explicit TLPF1(double tauMs) : TFirstOrderInPlace(TFirstOrderKind::LowPass, tauMs) {}
};

/// High-pass y = (x - x_prev) g + p y_prev with g = 2 / (1 + p), the gain the glottal analysis
/// was calibrated with.
class THPF1 : public TFirstOrderInPlace {
public:
    explicit THPF1(double tauMs) : TFirstOrderInPlace(TFirstOrderKind::HighPass, tauMs) {}
};

} // namespace vk27
