// The epoch finder: cuts a voiced signal into glottal cycles and measures the F0 of each, frame
// by frame on a low-passed, decimated copy, by a residual of a covariance predictor, a sliding
// correlation of it, and tracking of the excitation pulses.
#pragma once

#include "filters/BtWthKernel.h"
#include "timedomain/EpochLpc.h"
#include "timedomain/EpochPeriod.h"
#include "wave/VK27Def.h"

#include <cstdint>
#include <span>
#include <vector>

namespace vk27 {

/// Receiver of the finder's intermediate signals, once per analysed frame. Owned by its maker.
class TTracePlot {
public:
    /// 0: the frame's analysis samples s[0..last], starting at input sample frameStart.
    virtual void ShowSignal(const float* s, std::int32_t last, std::int32_t frameStart, double dtMs) = 0;
    /// 1: the smoothed residual e[0..last] with the epoch position, the advance and both hops.
    virtual void ShowResidual(const float* e, std::int32_t last, std::int32_t epoch, std::int32_t advance,
                              std::int32_t nextHop, std::int32_t hop, double dtMs) = 0;
    /// 2: g and q from MinLag on (count values each), the chosen lag, the lag axis start in ms.
    virtual void ShowCorrelation(const double* g, std::int32_t count, std::int32_t lag, double dtMs,
                                 double firstLagMs, std::int32_t count2, const double* q) = 0;

protected:
    ~TTracePlot() = default;
};

/// Receiver of the finder's frame marks (one time in ms per frame with a period), handed over
/// once the finder reaches its end. Owned by its maker.
class EEpochMarks {
public:
    virtual void MarksReady(const double* timesMs, std::int32_t count) = 0; // 0

protected:
    ~EEpochMarks() = default;
};

/// The quantities fixed at Connect, in analysis samples unless said otherwise.
struct TEpochSetup {
    std::int32_t Decimation = 1;
    double DtMs = 0.0; ///< T, the analysis interval
    std::int32_t MinLag = 0;
    std::int32_t MaxLag = 0;
    std::int32_t RefLen = 0;
    std::int32_t CoefCount = 0; ///< predictor order + 1
    std::int32_t FrameLen = 0;
    std::int32_t Hop = 0;  ///< at first
    std::int32_t Skip = 0; ///< input samples
    double LevelFloor = 0.0;
    double Scale = 1.0;
    /// 1 <= MinLag < MaxLag, hop >= max(4, MinLag), order <= 64; otherwise the F0 is all zero.
    bool Valid = false;
};

/// What the period choice sees of one frame, in analysis samples.
struct TPeriodFrame {
    std::span<const float> Signal;   ///< S, the frame
    std::span<const float> Residual; ///< e, the smoothed residual
    std::span<const double> G;       ///< the correlation, by lag
    std::span<const double> Q;       ///< its energy ratio, by lag
    TPeriodWindow Window;
};

/// The built-in finder. A stricter finder may replace its period choice and the decision
/// whether a period's F0 is reported; everything else, the epochs on the excitation pulses
/// included, stays as it is.
class TEpochACF : public IEpochFinder {
public:
    /// f0CeilingHz is the top of the F0 channel's range and sets the highest F0 searched.
    explicit TEpochACF(double f0CeilingHz);

    void GetDescriptor(IWaveDescriptorC** descriptor) override; // 3
    void Connect(IWaveSourceC* source) override;                // 4
    bool FindNext(std::int32_t* epochStart, std::int32_t* epochLength, double* f0Hz,
                  std::int32_t* segmentStart, std::int32_t* segmentLength) override; // 5
    bool AtEnd() override;                                                           // 6

    /// Input samples per analysis sample instead of the automatic choice (0 restores it); before
    /// Connect.
    void SetDecimation(std::int32_t decimation) { DecimationSet = decimation; }
    /// Up to six values in the order ZcrCeiling, Bandwidth, RhoMin, SubRatio, PeakMin, RefMs; a
    /// value is taken only when > 0. RefMs is then kept within 2..16 and ExtraMs at least RefMs.
    void SetParameters(const double* values, std::int32_t count);
    void SetMarkLink(EEpochMarks* marks) { Marks = marks; }
    void SetTracePlot(TTracePlot* plot) { Trace = plot; }

    const TEpochSetup& Setup() const { return Set; }
    double GetRefMs() const { return RefMs; }
    double GetExtraMs() const { return ExtraMs; }
    double GetZcrCeiling() const { return ZcrCeiling; }

protected:
    /// Every full frame, before its voicing check: S and its energy.
    virtual void ObserveFrame(std::span<const float> signal, double energy);
    /// The frame's period, 0 for none: the highest lobe of g with the sub-multiple check.
    virtual std::int32_t ChooseLag(const TPeriodFrame& frame);
    /// Whether the F0 of period lag is reported (the finder tracks the period either way):
    /// g / q at least RhoMin.
    virtual bool IsPeriodic(const TPeriodFrame& frame, std::int32_t lag);

private:
    void ComputeZcrLimits();
    void SetUp(IWaveDescriptorC* descriptor);
    void DropSource();
    bool FillFrame();
    /// One full frame; fills lag, F0, epoch position, advance and the next hop.
    void AnalyseFrame(std::int32_t& lag, double& f0Hz, std::int32_t& epoch, std::int32_t& advance);
    bool Voiced(double& z1) const;
    void Residual(double z1);
    TPeriodWindow PeriodWindow() const;
    void FirstEpoch(std::int32_t& advance);
    void Track(std::int32_t period, std::int32_t& hop, std::int32_t& advance, std::int32_t& epoch);
    void Shift(std::int32_t advance);

    double F0Ceiling;
    double F0Floor = 40.0;
    double F0Top;
    double ZcrCeiling = 4200.0;
    double ZcrBase = 2800.0;
    double Bandwidth = 0.15;
    double RhoMin = 0.5;
    double SubRatio = 0.5;
    double PeakMin = 0.25;
    double RefMs = 5.0;
    double ExtraMs = 8.0;
    std::int32_t DecimationSet = 0;

    TRef<IWaveSourceC> Source;
    TRef<TWaveDescriptorC> Descriptor; ///< the F0 channel's
    EEpochMarks* Marks = nullptr;
    TTracePlot* Trace = nullptr;
    TEpochSetup Set;
    std::int32_t InputCount = 0;
    double InputDtMs = 0.0;
    double Level = 0.0;

    std::vector<float> Raw;
    std::vector<float> Filtered;
    std::vector<float> SBuffer; ///< CoefCount history samples, then S
    std::vector<double> Diff;   ///< D[-p .. MaxLag-1]
    std::vector<float> E;
    std::vector<double> G;
    std::vector<double> Q;
    std::vector<double> MarkTimes;
    std::array<double, kMaxEpochOrder + 1> Coefs{};
    TEpochLpcWork LpcWork;
    TButterSections LowPass;
    TButterSections Smoother;

    std::int32_t RawFill = 0;
    std::int32_t SFill = 0;
    std::int32_t Phase = 0;
    std::int64_t Base = 0;
    std::int32_t Hop = 0;
    bool Search = true;
    double Polarity = 0.0;
    bool PrevVoiced = false;
    std::int64_t LastEpochEnd = 0;
    std::int64_t LastSegmentEnd = 0;
    double Gamma = 1.0;
    std::int32_t SmootherSettle = 0; ///< analysis samples the smoother takes to start up
    bool ZeroPending = false;        ///< an invalid set-up owes its one all-zero segment
};

} // namespace vk27
