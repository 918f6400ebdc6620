// Glottal inverse filtering: a pitch-synchronous, closed-phase-weighted predictor of the vocal
// tract inverse-filters an oral flow or a microphone signal cycle by cycle, and each cycle's
// pulse is measured into a pulse list.
#pragma once

#include "filters/InPlace.h"
#include "spectral/FFBCalc.h"
#include "spectral/FFBSeq.h"
#include "wave/VK27Def.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vk27 {

enum class EGlotSource { FlowMask, HdwFilt, Mic };

struct TGlotSettings {
    EGlotSource Source = EGlotSource::FlowMask;
    bool Invert = false;
    bool Dif = false;       ///< output the flow derivative (dUg) instead of the flow (Ug)
    double MaskTcMs = 0.25; ///< mask time constant, used when > 0
    double CGWeight = 4.0;  ///< closed-glottis weight of the predictor, used when >= 0
};

/// The largest predictor order: the LPC's own limit.
inline constexpr int kMaxGlotOrder = kMaxLpcOrder;
/// The longest block the inverse filter works on.
inline constexpr std::int32_t kGlotBlock = 4096;

/// nearest(1 / dtMs) + 4, limited to 0 ... kMaxGlotOrder (a header's sample period can ask for any).
[[nodiscard]] int GlotOrder(double dtMs);

/// One glottal cycle, from its opening instant to the next.
struct TGlotPulse {
    double PulseStart = 0.0;  ///< ms
    double PulsePeriod = 0.0; ///< ms
    float OpenQuotient = 0.0f;
    float MeanFlow = 0.0f;
    float ClosedFlow = 0.0f;
    float PeakFlow = 0.0f;
    float MaxDeclination = 0.0f; ///< units per ms
};

/// The pulses of one run in creation order, grown in blocks of 255 records.
class TGlotList {
public:
    static constexpr std::size_t kBlockRecords = 255;

    void Add(const TGlotPulse& pulse);
    [[nodiscard]] std::size_t Count() const { return RecordCount; }
    [[nodiscard]] const TGlotPulse& At(std::size_t i) const
    {
        return Blocks[i / kBlockRecords][i % kBlockRecords];
    }

    /// Set once the run has passed the channel's end: nothing more will be added.
    void MarkFinished() { Finished = true; }
    [[nodiscard]] bool IsFinished() const { return Finished; }

private:
    std::vector<std::unique_ptr<TGlotPulse[]>> Blocks;
    std::size_t RecordCount = 0;
    bool Finished = false;
};

/// A cursor over a pulse list.
class TGlotListAccess {
public:
    explicit TGlotListAccess(const TGlotList& list) : List(list) {}
    /// To the first pulse whose start is >= tMs; false when there is none.
    bool Seek(double tMs);
    /// To the next pulse; false at the last one.
    bool Next();
    [[nodiscard]] const TGlotPulse& Current() const { return List.At(Index); }

private:
    const TGlotList& List;
    std::size_t Index = 0;
};

/// Landmarks of one cycle in a filtered block (indexes into it).
struct TGlotLandmarks {
    bool Found = false; ///< false when the epoch lies past the block: no pulse
    std::int32_t Peak = 0;
    std::int32_t SteepestFall = 0;
    std::int32_t Closure = 0;
    std::int32_t Valley = 0;
    std::int32_t NextPeak = 0;
    std::int32_t Opening = 0; ///< where the block is cut: the next cycle's opening instant
};

/// The landmarks of y from the epoch at index s on.
[[nodiscard]] TGlotLandmarks FindGlotLandmarks(std::span<const float> y, std::int32_t s);

/// The pulse measured on y[0 .. Opening - 1] starting at startMs.
[[nodiscard]] TGlotPulse MeasureGlotPulse(std::span<const float> y, const TGlotLandmarks& marks,
                                          double startMs, double dtMs);

/// FIR inverse filter with `order` samples of history before the block.
class TForwardPred {
public:
    virtual ~TForwardPred() = default;
    /// History cleared; order limited to 0 ... kMaxGlotOrder.
    virtual void Reset(int order);
    /// out[i] = sum_k c_k in[i - k] over the block, the history supplying in[-1] ...
    virtual void Filter(std::span<const float> in, std::span<float> out, std::span<const double> coefs);
    /// out = in (an unvoiced stretch).
    virtual void PassThrough(std::span<const float> in, std::span<float> out);
    /// The output as written, from the measured block (first difference, residual ...).
    virtual void Finish(std::span<float> out) { (void)out; }
    /// The last `order` of in become the history.
    void Shift(std::span<const float> in);
    [[nodiscard]] int GetOrder() const { return Order; }

protected:
    int Order = 0;
    std::vector<float> History; // History[Order - 1] is the newest sample
};

/// For flow signals: the filtered flow, or its first difference when dif.
class TRothForwardPred : public TForwardPred {
public:
    explicit TRothForwardPred(bool dif) : Dif(dif) {}
    void Reset(int order) override;
    void Finish(std::span<float> out) override;

private:
    bool Dif;
    double Previous = 0.0;
};

/// For microphone signals: the residual is integrated into a flow estimate (saturating at
/// +-limit); the integral restarts at every unvoiced stretch so that it cannot wander off on a
/// long take. With dif the residual itself is the output.
class TMicForwardPred : public TForwardPred {
public:
    TMicForwardPred(bool dif, double limit) : Dif(dif), Limit(limit) {}
    void Reset(int order) override;
    void Filter(std::span<const float> in, std::span<float> out, std::span<const double> coefs) override;
    void PassThrough(std::span<const float> in, std::span<float> out) override;
    void Finish(std::span<float> out) override;
    /// After the block is cut at count: the integral continues from out[count - 1].
    void CutAt(std::span<const float> out, std::int32_t count);

private:
    bool Dif;
    double Limit;
    double Integral = 0.0;
    std::vector<float> Residual;
};

/// The inverse-filter pipe of one channel. Setup once, then Deliver until it returns false; the
/// pulse list fills as the run goes.
class TGlotFilt : public IWavePipe {
public:
    TGlotFilt(IWaveImg* channel, const TGlotSettings& settings);
    ~TGlotFilt();

    /// Front end, frame sequence, predictor, post-filters and a new pulse list; false when the
    /// channel is nil or empty. Call once before Deliver.
    bool Setup();

    /// 3: the channel's descriptor: named "Ug" or "dUg"; 14 bits and range x 4 for the
    /// microphone, 16 bits for the flow mask. No effect on the run.
    void GetDescriptor(IWaveDescriptorC** descriptor) override;
    /// 4: writes at least count samples (whole cycles) while frames come; whether more remain.
    bool Deliver(IWaveReceiver* receiver, std::int32_t channel, std::int32_t count) override;
    void SetHold(bool hold) override; // 5

    [[nodiscard]] std::shared_ptr<const TGlotList> GetPulses() const { return Pulses; }
    [[nodiscard]] int GetOrder() const { return Order; }
    [[nodiscard]] bool IsMic() const { return Settings.Source == EGlotSource::Mic; }

private:
    void FillTo(std::int32_t m);
    void Write(IWaveReceiver& receiver, std::int32_t m, std::int64_t& written);
    void PassBlock(IWaveReceiver& receiver, std::int32_t m, std::int64_t& written);
    void Cycle(IWaveReceiver& receiver, std::int32_t epoch, std::int32_t period, std::int64_t& written);
    bool CurrentCoefs(std::int32_t frameStart, std::int32_t frameLength);
    double OutputRange() const;

    TGlotSettings Settings;
    TRef<IWaveImg> Channel;
    TRef<IWaveImg> FrontEnd; ///< what the predictor and the epochs are computed on
    TRef<IWaveImg> Input;    ///< what the inverse filter runs on
    std::unique_ptr<TFFBCompute> Frames;
    std::unique_ptr<TFFBCalc> Lpc;
    std::unique_ptr<TForwardPred> Pred;
    TMicForwardPred* Mic = nullptr; // Pred when the source is the microphone
    TInvert InvertStage;
    TLPF1 PostLowPass{0.0};
    std::shared_ptr<TGlotList> Pulses;

    int Order = 0;
    double DtMs = 1.0;
    double Saturation = 1.0;
    std::int32_t Length = 0; ///< channel samples
    std::int32_t Pos = 0;    ///< next output index; Buffer holds the inputs from Pos on
    std::vector<float> Buffer;
    std::vector<float> Out;
    std::vector<double> Coefs;
};

/// The pulse table as the glottal window saves it: per pulse start, period, open quotient, then
/// closed, mean and peak flow (mean - closed and peak - closed for the microphone), then the
/// declination, tab-separated with 3 decimals, lines ending CR LF.
[[nodiscard]] std::string GlotPulseTable(const TGlotList& list, bool mic);

} // namespace vk27
