// The glottal readout: averages over the pulses between the cursors, or over the steady middle
// of each syllable found there.
#pragma once

#include "timedomain/GlotFilt.h"
#include "timedomain/WReadout.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vk27 {

enum class EGlotReadoutMode { Pulses, Syllables };

/// What one readout run measures over: cursor times in ms and how the channel is shown.
struct TGlotReadoutScope {
    double InitialMs = 0.0;
    double FinalMs = 0.0;
    double DtMs = 1.0; ///< for the marks' sample indexes
    int Decimals = 3;  ///< of the flows: 4 - trunc(log10 |range|), 0 ... 3
    std::string Units;
    bool Mic = false;
};

/// 4 - trunc(log10 |range|) limited to 0 ... 3.
[[nodiscard]] int GlotDecimals(double range);

/// The readout of list over scope: false while the list has not yet reached what the range
/// needs. Otherwise text receives the readout and marks the sample indexes of each counted
/// pulse's closure and last sample.
[[nodiscard]] bool GlotReadoutText(const TGlotList& list, const TGlotReadoutScope& scope,
                                   EGlotReadoutMode mode, std::string& text,
                                   std::vector<std::int32_t>& marks);

/// "pulses" / "syllables": the readout of the pulse list the glottal pipe fills.
class TGlotReadout : public TBaseReadout {
public:
    TGlotReadout(EGlotReadoutMode mode, bool mic) : Mode(mode), Mic(mic) {}

    /// The list of the current run (the pipe hands a new one at each set-up).
    void SetPulses(std::shared_ptr<const TGlotList> pulses) { Pulses = std::move(pulses); }
    void ClearTotals(IWaveObj* wave, IWaveImg* image) override;
    bool Evaluate(IWaveObj* wave, IWaveImg* image, char* buffer, std::int32_t size) override;

    /// The marks of the last finished run.
    [[nodiscard]] const std::vector<std::int32_t>& GetMarks() const { return Marks; }

protected:
    ~TGlotReadout() = default;

private:
    EGlotReadoutMode Mode;
    bool Mic;
    std::shared_ptr<const TGlotList> Pulses;
    TGlotReadoutScope Scope;
    std::vector<std::int32_t> Marks;
};

} // namespace vk27
