// Small first-order filters that work in place on a stretch of a buffer, used inside other
// filters and analyses (the glottal analysis chains them). Plain objects, not counted.
#pragma once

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

/// First-order low-pass (unit DC gain) with time constant tauMs; tauMs <= 0 is the identity.
class TLPF1 : public TInPlace {
public:
    explicit TLPF1(double tauMs) : TauMs(tauMs) {}
    void Design(double dtMs) override;
    void Process(float* buffer, std::int32_t last, std::int32_t first) override;

private:
    double TauMs;
    bool Identity = true;
    double P = 0.0;
    double Gain = 0.0;
    double XPrev = 0.0;
    double YPrev = 0.0;
};

/// First-order high-pass y = (x - x_prev) g + p y_prev with p = e^(-dt/tau) and g = 2 / (1 + p),
/// the gain the glottal analysis was calibrated with; tauMs <= 0 is the identity.
class THPF1 : public TInPlace {
public:
    explicit THPF1(double tauMs) : TauMs(tauMs) {}
    void Design(double dtMs) override;
    void Process(float* buffer, std::int32_t last, std::int32_t first) override;

private:
    double TauMs;
    bool Identity = true;
    double P = 0.0;
    double Gain = 0.0;
    double XPrev = 0.0;
    double YPrev = 0.0;
};

} // namespace vk27
