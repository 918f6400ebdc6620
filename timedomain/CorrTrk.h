// The period trackers of the jitter analysis. Both slide a segment about one period long over
// the raw samples of a voiced stretch in steps of a fraction of a millisecond; at each step they
// match the segment with the one a period earlier and report the period (to a fraction of a
// sample), the amplitude ratio of the two, and a signal and a noise power. TCorrTrkC takes its
// powers from the correlation match itself; TCorrTrkP works on a low-passed copy, steps further
// and takes them from a fractional-delay pitch predictor.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace vk27 {

/// The results of one step.
struct TCorrStep {
    double PeriodMs = 0.0;
    double PreviousMs = 0.0; ///< the period one period earlier; 0 before the first one
    double NoisePower = 0.0; ///< never below 0
    double SignalPower = 0.0;
    double AmplitudeRatio = 0.0; ///< this period's amplitude over the previous one's, minus 1
};

/// Samples the caller appends at a time, and the tracker keeps of them after each append.
inline constexpr std::int32_t kCorrTrkBlock = 4000;

class TCorrTrk {
public:
    virtual ~TCorrTrk() = default;

    /// Takes the first block of raw samples; lowestF0 and highestF0 in Hz bound the period
    /// search, dtMs is the sample interval. False when no period can be established (too few
    /// samples or no correlation peak): the tracker is then of no further use.
    virtual bool Init(std::span<const std::int16_t> samples, double lowestF0, double highestF0,
                      double dtMs) = 0;
    /// The next block (at most kCorrTrkBlock samples for the memory bound to hold).
    virtual void Append(std::span<const std::int16_t> samples) = 0;
    /// One step: the number of samples the analysis moved on, 0 when the samples appended so
    /// far are used up. trk counts the re-centrings of the period search, err the interpolation
    /// offsets limited to one sample; the caller may reset both.
    virtual std::int32_t NextStep(TCorrStep& step, std::int32_t& trk, std::int32_t& err) = 0;
};

/// The correlation tracker (prediction false) or the prediction tracker.
std::unique_ptr<TCorrTrk> NewCorrTrk(bool prediction);

/// The initial period of x in samples: the lag between 1000 / (dtMs * highestF0) and
/// 1000 / (dtMs * lowestF0) (at most half of x) with the largest autocorrelation of the centre-
/// clipped samples, Hamming-weighted when asked; 0 when no lag correlates positively.
std::int32_t InitialPeriod(std::span<const float> x, double lowestF0, double highestF0, double dtMs,
                           bool hamming);

/// The shared machinery of both trackers: the sample buffer, the correlations with the
/// segment a period earlier, their incremental update and the period bookkeeping. Indexes run
/// from 1; index 0 is unused.
class TCorrTrkBase : public TCorrTrk {
public:
    std::int32_t NextStep(TCorrStep& step, std::int32_t& trk, std::int32_t& err) override;

protected:
    static constexpr std::int32_t kMaxHalfWidth = 40;
    static constexpr std::int32_t kEnergyHalfWidth = 3;

    /// Sets P, d, the segment and the step, then the sums; false when they do not fit the
    /// samples held. lead: samples before the analysis may begin (the filter's delay).
    bool StartSegment(std::int32_t period, double dtMs, std::int32_t step, std::int32_t lead);
    /// Drops the samples before the last kCorrTrkBlock that the segment no longer needs.
    void Trim();
    /// After samples were added: the analysis may go on up to samples held - s.
    void SamplesAdded() { UsableEnd = Held() - Step; }
    /// Lets a subclass take its own signal and noise powers from the measured segment.
    virtual void MeasurePowers(TCorrStep& /*step*/) {}

    std::int32_t Held() const { return static_cast<std::int32_t>(X.size()) - 1; }
    /// The periods (ms) recorded at index i, 0 where none is.
    double PeriodAt(std::int32_t i) const;

    std::vector<float> X{0.0f};       ///< the signal, from index 1
    std::vector<float> Periods{0.0f}; ///< per sample, the period measured there
    double Dt = 1.0;
    std::int32_t P = 0;    ///< period estimate in samples
    std::int32_t D = 3;    ///< search half-width
    std::int32_t H = 0;    ///< segment start
    std::int32_t G = 0;    ///< segment end
    std::int32_t Step = 1; ///< samples per step
    std::int32_t Lead = 0;
    std::int32_t FirstValid = 0;
    std::int32_t Filled = 0; ///< the period buffer is filled up to here
    std::int32_t UsableEnd = 0;
    std::int32_t B = 0;             ///< best offset of the last re-centring
    std::int32_t RecentreLimit = 0; ///< P stays below this when lengthened

private:
    double Lagged(std::int32_t lag) const;
    double LaggedEnergy(std::int32_t lag) const;
    void ComputeSums();
    /// Adds (sign 1) or removes (-1) sample q's share of every sum.
    void Account(std::int32_t q, double sign);
    void Recentre(std::int32_t& trk);
    void Measure(TCorrStep& step, std::int32_t& err);
    void MoveOn();

    double C(std::int32_t i) const { return Corr[static_cast<std::size_t>(i + kMaxHalfWidth)]; }
    double E(std::int32_t j) const { return Energy[static_cast<std::size_t>(j + kEnergyHalfWidth)]; }

    double E0 = 0.0;
    // Sums of products of integers (or of filtered values) in doubles: the incremental updates
    // then stay exact, or nearly so, over hours of samples.
    double Corr[2 * kMaxHalfWidth + 1] = {};
    double Energy[2 * kEnergyHalfWidth + 1] = {};
    double Delta = 0.0; ///< fraction of the last measured offset
};

class TCorrTrkC : public TCorrTrkBase {
public:
    bool Init(std::span<const std::int16_t> samples, double lowestF0, double highestF0, double dtMs) override;
    void Append(std::span<const std::int16_t> samples) override;
};

class TCorrTrkP : public TCorrTrkBase {
public:
    bool Init(std::span<const std::int16_t> samples, double lowestF0, double highestF0, double dtMs) override;
    void Append(std::span<const std::int16_t> samples) override;

protected:
    void MeasurePowers(TCorrStep& step) override;

private:
    /// Filters the raw samples into X as far as their neighbourhoods reach.
    void Filter(std::span<const std::int16_t> samples);
    /// The predictor's score R for a delay in samples (false when it reaches outside the
    /// buffer), with the segment's energy X.
    bool Predict(double delay, std::int32_t count, double& score, double& energy) const;

    std::int32_t R = 8;         ///< half-length of the filters
    std::int32_t Lambda = 1;    ///< oversampling of the interpolation table
    std::vector<double> Taps;   ///< low-pass taps hp[-m..m]
    std::vector<double> Interp; ///< interpolation table g[-r lambda..r lambda]
    std::vector<float> RawTail; ///< raw samples still needed by the filter
};

} // namespace vk27
