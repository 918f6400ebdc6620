// Per-frame formant analysis of one channel image: reading a frame, its level and predictor, its
// roots and chosen formants, recomputation runs over a chain of records, and smoothing of
// predictors over neighbouring frames.
#pragma once

#include "spectral/FFBFrame.h"
#include "spectral/FrameLpc.h"
#include "spectral/LPC.h"
#include "spectral/LPCRoot.h"
#include "spectral/LarAverage.h"
#include "wave/WaveDef.h"

#include <array>
#include <cstdint>
#include <span>

namespace vk27 {

/// Room a frame buffer needs: the history before the frame, then the longest frame.
/// The LPC analyser takes Order + 2 samples of history before each frame (spectral/LPC.h).
constexpr int kFrameHistoryBeyondOrder = 2;
constexpr int kFrameBufferSize = kMaxLpcFrame + kMaxLpcOrder + kFrameHistoryBeyondOrder;

/// Whether a frame's samples can be read now.
enum class EFrameReady {
    Ready, ///< all samples are present, or the channel has ended (the frame is then shortened)
    Later, ///< the channel is still growing (recording) and has not reached the frame's end yet
};

/// Analysis of frames of one channel image. The image is read only in the thread that calls
/// ReadFrame; AnalyseFrame and the root stage touch only the buffers handed to them.
class TFFBCalc {
public:
    /// Holds a reference to source. The order is limited to 1 ... kMaxLpcOrder.
    TFFBCalc(IWaveImg* source, double weight, double alpha, int order);
    virtual ~TFFBCalc() = default;
    TFFBCalc(const TFFBCalc&) = delete;
    TFFBCalc& operator=(const TFFBCalc&) = delete;

    /// A recomputation run from first up to the record starting after lastSample.
    virtual void SetSpan(std::int32_t lastSample, TFFBFrame* first); // 0
    /// ComputeFrame on the current record and on to the next; false when there was none.
    virtual bool StepSpan(); // 1

    /// Asks the image for the samples up to start + n once; Later while a growing channel has not
    /// reached them, so that a caller defers the frame instead of waiting in a loop.
    [[nodiscard]] EFrameReady FrameReady(std::int32_t start, std::int32_t n);

    /// The frame start ... start + n - 1 (n limited to kMaxLpcFrame) with Order + 2 samples of history
    /// into buffer; returns the number of frame samples present (shortened when the channel ends or
    /// stops growing), 0 when none or the buffer is short.
    [[nodiscard]] std::int32_t ReadFrame(std::int32_t start, std::int32_t n, std::span<float> buffer);

    [[nodiscard]] bool AnalyseFrame(std::span<const float> buffer, std::int32_t n, TFrameLpc& level,
                                    std::span<double> coefs);
    [[nodiscard]] bool LpcOfSpan(std::int32_t start, std::int32_t n, TFrameLpc& level,
                                 std::span<double> coefs);

    /// The whole analysis of a record with FrameLength > 0: its samples, level, predictor, roots and
    /// formants. It takes the same path as the pipeline (coefficients stored in the record, then
    /// solved from there), so a recomputed record equals the one first computed.
    bool ComputeFrame(TFFBFrame& record);
    /// The LPC stage on samples already read (n of them after the history).
    bool LpcIntoFrame(TFFBFrame& record, std::span<const float> buffer, std::int32_t n);
    /// The root stage from the record's stored coefficients.
    bool FormantsIntoFrame(TFFBFrame& record);

    [[nodiscard]] int GetOrder() const { return Settings.Order; }
    [[nodiscard]] double GetSamplePeriod() const { return PeriodMs; }
    [[nodiscard]] IWaveImg* GetSource() const { return Source.Get(); }

protected:
    TRef<IWaveImg> Source;
    TFrameLpcSettings Settings;
    std::int32_t SpanEnd = 0;
    TFFBFrame* SpanCurrent = nullptr;
    double PeriodMs = 0.0;
    TLpcAnalyser Analyser;
    TLpcRootFinder Roots;
    std::array<float, kFrameBufferSize> Buffer{};
    std::array<double, kMaxLpcOrder + 1> Coefs{};
};

/// Smoothing of predictors in the log-area-ratio domain over a symmetric window of at most
/// +-25 ms around each record.
class TFFBAverage : public TFFBCalc {
public:
    TFFBAverage(IWaveImg* source, double weight, double alpha, int order);

    void SetSpan(std::int32_t lastSample, TFFBFrame* first) override;
    bool StepSpan() override;

    void ClearSums() { Sums.ClearSums(); }
    void AddSpan(std::int32_t start, std::int32_t n);
    void RemoveSpan(std::int32_t start, std::int32_t n);
    [[nodiscard]] bool AverageCoefs(TFFBFrame& target) { return Sums.AverageCoefs(target); }
    /// Limited to 1 ... kMaxLpcOrder; true when the order changed (the sums are then cleared).
    bool SetOrder(int order);

private:
    [[nodiscard]] bool Within(const TFFBFrame& a, const TFFBFrame& b) const;

    TLarSums Sums;
    double SamplePeriodMs = 0.0;
    TFFBFrame* Back = nullptr;  // oldest record in the window
    TFFBFrame* Front = nullptr; // newest record in the window
    std::int32_t Behind = 0;
    std::int32_t Ahead = 0;
    TFFBFrame* Current = nullptr;
    std::int32_t LastSample = 0;
};

} // namespace vk27
