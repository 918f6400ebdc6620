// The spectrum of one stretch of a channel as the spectrum window and `vk27-cli spectrum`
// compute it: the stretch from the cursors and the settings, its frames one at a time, the
// post-processing, and the result as tab-separated text.
#pragma once

#include "spectral/Moments.h"
#include "spectral/SpecCalc.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vk27 {

class IWaveImg;

enum class ESpecKind : std::int32_t { Hamming = 0, Rect = 1, Lpc = 2 };

constexpr std::int32_t kMinWindowLen = 16;

struct TSpecSliceSettings {
    bool AlignOn = false;
    bool LtaOn = false;
    bool AlignFinal = false; ///< centred on the final cursor, else the initial one
    double WindowMs = 20.0;
    double Alpha = 1.0;
    ESpecKind Kind = ESpecKind::Hamming;
    int NCoef = 2;
    bool DctOn = false;
    bool MomentsOn = false;
    bool BandsOn = false;
};

/// round(windowMs / periodMs) limited to 16 ... 1024.
[[nodiscard]] std::int32_t WindowLenOf(double windowMs, double periodMs);

struct TSpecResult {
    bool Computed = false;
    TSpectrum Curve{}; ///< dB
    double LevelDb = 0.0;
    double MeasureDb = 0.0;
    std::int32_t Frames = 0;
    std::int32_t FrameLen = 0;
    TSpecMoments Moments;
    std::array<float, kDctCount + 1> Dct{};
    std::vector<float> Bands;
    double CursorKHz = -1.0, CursorDb = 0.0, PeakKHz = -1.0, PeakDb = 0.0;
};

/// One stretch being analysed. Start fixes the stretch and clears the sums; each Step computes
/// one frame; the result is finished once Step reports the stretch done.
class TSpecSlice {
public:
    void Start(IWaveImg& image, const TSpecSliceSettings& settings, std::int32_t initialSample,
               std::int32_t finalSample);
    /// Computes up to maxFrames further frames; true when the stretch is done and Result holds
    /// it. False while frames remain, or while the image still waits for samples of a frame.
    bool Step(IWaveImg& image, std::int32_t maxFrames = 1);
    /// Start, then Step until done (the channel read as it stands).
    const TSpecResult& Compute(IWaveImg& image, const TSpecSliceSettings& settings,
                               std::int32_t initialSample, std::int32_t finalSample);

    [[nodiscard]] const TSpecResult& Result() const { return Out; }
    [[nodiscard]] std::int32_t FirstSample() const { return First; }
    [[nodiscard]] std::int32_t LastSample() const { return Last; }
    /// The spectrum cursor at bin (0 ... 512) with the peak readout when the curve has a local
    /// maximum there.
    void SetCursorBin(std::int32_t bin);
    /// "Mem": remembers the current curve, drawn again in grey beside later ones.
    void Remember();
    /// "Clr": forgets the remembered curve, or clears the cursor readout when none is remembered.
    void ClearMemory();
    /// 0 nothing drawn, 1 the spectrum, 2 the spectrum and a remembered copy.
    [[nodiscard]] std::int32_t MemoryState() const { return Memory ? 2 : Out.Computed ? 1 : 0; }
    [[nodiscard]] const std::optional<TSpectrum>& Remembered() const { return Memory; }

    /// The result as the window copies it; empty before a spectrum is computed.
    [[nodiscard]] std::string ResultText() const;

private:
    /// One frame; false when its samples are still to come.
    bool NextFrame(IWaveImg& image);
    void Finish();

    TSpecCalc Calc;
    TSpecSliceSettings Settings;
    TPowerSums Sums{};
    TSpecResult Out;
    std::optional<TSpectrum> Memory;
    double PeriodMs = 0.1;
    std::int32_t First = 0, Last = -1, Next = 0, FrameLen = 0;
    bool Done = true;
};

} // namespace vk27
