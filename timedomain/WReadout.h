// The readouts: the text a plot shows for the stretch of one channel between its cursors,
// values at the two cursors, statistics, or RMS level, worked out a block per poll.
#pragma once

#include "wave/VK27Def.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vk27 {

/// Samples a readout reads (and asks its image to fill) per poll, so that a long stretch or a
/// channel still being filled never blocks the window.
inline constexpr std::int32_t kReadoutBlock = 1024;

/// The cursors of wave as sample indexes of its own image: a linked channel's cursors are in
/// the set's time base and are scaled by the ratio of the sample periods (truncated toward
/// zero). wave and its image must not be nil.
void CursorIndexes(IWaveObj* wave, std::int32_t& initial, std::int32_t& final);

/// The common frame of every readout: Start clears the totals, GetText evaluates.
class TBaseReadout : public IWaveReadout {
public:
    /// Takes the wave object's image and clears the totals. Nil does nothing.
    void Start(IWaveObj* wave) override;
    /// What Evaluate returns; with a nil wave the text is empty and the result true.
    bool GetText(IWaveObj* wave, char* buffer, std::int32_t size) override;

    virtual void ClearTotals(IWaveObj* wave, IWaveImg* image); // 5: nothing here
    /// 6: the text, NUL-terminated and cut to size - 1 characters; false while not finished.
    /// Here it writes nothing and is finished at once.
    virtual bool Evaluate(IWaveObj* wave, IWaveImg* image, char* buffer, std::int32_t size);

protected:
    TBaseReadout() = default;
    ~TBaseReadout() = default;
};

/// A readout of one channel between its cursors, held as own sample indexes.
class TWaveReadout : public TBaseReadout {
public:
    /// Converts the cursors into own indexes (truncated toward zero), then clears the totals.
    void Start(IWaveObj* wave) override;

    std::int32_t GetInitialIndex() const { return InitialIndex; }
    std::int32_t GetFinalIndex() const { return FinalIndex; }

protected:
    explicit TWaveReadout(std::int32_t channelNumber) : ChannelNumber(channelNumber) {}
    ~TWaveReadout() = default;

    /// "Ch 1 Mic:", "Ch 1:", "Mic:" or "" by the channel number and name.
    std::string Header(IWaveImg* image) const;
    /// The available count once the image has been asked for what it lacks below wanted (at
    /// most kReadoutBlock samples); more tells whether its source is still delivering.
    static std::int32_t AvailableFor(IWaveImg* image, std::int64_t wanted, bool& more);
    /// One poll's share of the stretch from InitialIndex on: Read samples into block (at most
    /// kReadoutBlock), or Zeros samples that lie outside the channel's data, before its first
    /// sample or past its last once its source has ended. Those read as 0 and are counted
    /// without being read, so that cursors far outside the data take one poll, not one per
    /// block of zeros up to the last 32-bit index.
    struct TStep {
        std::int32_t Read = 0;
        std::int64_t Zeros = 0;
    };
    TStep NextBlock(IWaveImg* image, float* block);
    /// Moves InitialIndex past the step; true when that passes FinalIndex (the stretch is done).
    bool Advance(const TStep& step);

    std::int32_t ChannelNumber = 0;
    std::int32_t InitialIndex = 0;
    std::int32_t FinalIndex = 0;
};

/// "endpoints": the values at the two cursors and their difference.
class TWaveReadoutInitlFinal : public TWaveReadout {
public:
    explicit TWaveReadoutInitlFinal(std::int32_t channelNumber) : TWaveReadout(channelNumber) {}

    bool Evaluate(IWaveObj* wave, IWaveImg* image, char* buffer, std::int32_t size) override;
};

/// "endpoints" of a trace in Hz in which 0 marks a missing value (the pitch trace).
class TWaveReadoutInitlFinalHz : public TWaveReadout {
public:
    explicit TWaveReadoutInitlFinalHz(std::int32_t channelNumber) : TWaveReadout(channelNumber) {}

    bool Evaluate(IWaveObj* wave, IWaveImg* image, char* buffer, std::int32_t size) override;
};

/// "stats": mean, minimum, maximum and standard deviation, on two lines.
class TWaveReadoutStats : public TWaveReadout {
public:
    explicit TWaveReadoutStats(std::int32_t channelNumber) : TWaveReadout(channelNumber) {}

    void ClearTotals(IWaveObj* wave, IWaveImg* image) override;
    bool Evaluate(IWaveObj* wave, IWaveImg* image, char* buffer, std::int32_t size) override;

protected:
    float MinValue = 1e30f;
    float MaxValue = -1e30f;
    double Sum = 0.0;
    double SumSquares = 0.0;
    std::int32_t Count = 0;
};

/// "stats" of a trace in Hz: only values above 0 count, and the share of them is shown.
class TWaveReadoutStatsHz : public TWaveReadout {
public:
    explicit TWaveReadoutStatsHz(std::int32_t channelNumber) : TWaveReadout(channelNumber) {}

    void ClearTotals(IWaveObj* wave, IWaveImg* image) override;
    bool Evaluate(IWaveObj* wave, IWaveImg* image, char* buffer, std::int32_t size) override;

protected:
    float MinValue = 1e30f;
    float MaxValue = 0.0f;
    double Sum = 0.0;
    double SumSquares = 0.0;
    std::int32_t Count = 0;
    std::int32_t TotalCount = 0;
};

/// "RMS_dB": the RMS value and its level 20 log10(4 rms / range) in dB.
class TWaveReadoutRMSdB : public TWaveReadout {
public:
    explicit TWaveReadoutRMSdB(std::int32_t channelNumber) : TWaveReadout(channelNumber) {}

    void ClearTotals(IWaveObj* wave, IWaveImg* image) override;
    bool Evaluate(IWaveObj* wave, IWaveImg* image, char* buffer, std::int32_t size) override;

protected:
    double SumSquares = 0.0;
    std::int32_t Count = 0;
};

/// Who holds the readout: the classes differ by holder for the same name.
enum class TReadoutHost { MainPlot, Analysis, Pitch };

/// The readout for name ("endpoints", "stats", "RMS_dB", compared case-sensitively) in host,
/// with count 0 for the caller to hold; nil for any other name and for "RMS_dB" outside the
/// main plot. Analysis and pitch windows pass channel number 0.
[[nodiscard]] IWaveReadout* NewReadoutByName(std::string_view name, TReadoutHost host,
                                             std::int32_t channelNumber);

/// Decimals of the plain endpoint and stats readouts: 1 for a channel named "dB", otherwise
/// 4 - trunc(log10 |range|) clamped to 0..3; a zero or non-finite range counts as 1.
[[nodiscard]] std::int32_t ReadoutDecimals(std::string_view channelName, double range);

} // namespace vk27
