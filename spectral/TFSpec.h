// The spectrogram engine: frames, frame spectra on the display's row grid, phase alignment,
// column interpolation and averaging, and the grey map with kilohertz marks. The derived
// settings a time-frequency view computes from its own settings are here too.
#pragma once

#include "spectral/FFT.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vk27 {

class IWaveImg;

constexpr int kSpecTwiddleExp = 11;  // frames of up to 2048 samples
constexpr int kMaxHalfLen = 1023;    // window half length in samples
constexpr int kMaxRowCount = 1024;   // rows of one column
constexpr int kColumnGuard = 32;     // complex entries before row 0 (frequency interpolation)
constexpr int kColumnEntries = 1057; // complex entries from row 0
constexpr int kColumnBufferCount = 13;
constexpr int kMaxAverageCount = 10;
constexpr int kGreyWhite = 191;
constexpr int kGreyBlack = 64;

/// The settings of a view from which the schedule is derived.
struct TSpecSettings {
    double BandwidthHz = 300.0;
    double SamplePeriodMs = 0.1;   ///< Ts
    int DisplayExp = 10;           ///< E, 8 ... 12
    std::int32_t HeightPx = 512;   ///< plot height
    double SamplesPerColumn = 1.0; ///< S, already multiplied by k_view
};

/// What a view derives from TSpecSettings.
struct TSpecParams {
    std::int32_t HalfLen = 1; ///< c
    int FrameExp = 8;         ///< transform exponent: the smallest 2^F >= 2c + 1, 8 ... 11
    int ScheduleExp = 8;      ///< the exponent the hop rules look at (see DeriveSpecParams)
    std::int32_t RowCount = 0;
    double RowsPerKHz = 0.0;
    std::int32_t AverageCount = 1;
    double LastWeight = 1.0;
    std::int32_t Hop = 1;          ///< 2 or 4: interpolation mode; 0 or 1: averaging mode
    double SamplesPerColumn = 1.0; ///< S as given
};

/// The derived values, or nothing when a setting cannot be used (bandwidth or sample period not
/// finite and positive, E outside 8 ... 12): the caller keeps what it had.
/// The transform is the smallest that holds the whole window, so a frame is never folded onto
/// itself; ScheduleExp follows the older rule (8, raised while below min(E, 11) and
/// 2^(F+1) < 3c) so that the column hops stay what they were for every setting.
/// RowCount is 0 for a height below 1: there are no columns to compute then.
[[nodiscard]] std::optional<TSpecParams> DeriveSpecParams(const TSpecSettings& settings);

/// The spectrogram engine of one view. Everything is allocated by the constructor; no call
/// allocates. Not shared between threads.
class TTFSpec {
public:
    /// Twiddles for twiddleExp (limited to 8 ... 11), 8 levels per octave, the column buffers.
    explicit TTFSpec(int twiddleExp = kSpecTwiddleExp);

    /// s grey levels per doubling of power: 6, 8 or 12 (others false, nothing changed).
    bool SetLevels(int levelsPerOctave);
    /// Window of half length c (raised to 1, limited to 1023) scaled for a channel of range A
    /// (1 when 0 or not finite) so that floorLevel maps to white. False for a non-finite floor.
    bool SetWindow(std::int32_t halfLen, double range, double floorLevel);

    /// Fills the frame centred on sample t from image, pre-emphasised by alpha, for a transform of
    /// 2^frameExp points. Samples outside the image count as 0. When the image still has to
    /// receive samples of this frame (a channel being recorded), false and the frame is left for
    /// a later call: the caller retries the column then.
    [[nodiscard]] bool LoadFrame(IWaveImg& image, std::int32_t t, float alpha, int frameExp);
    /// Transforms the frame and writes rows rows (row r at r * fs / 2^E) into column.
    void FrameSpectrum(TComplexF* column, std::int32_t rows, int frameExp, int displayExp);
    /// Refers the column's phases to sample 0 (any t, negative too).
    void AlignPhase(TComplexF* column, std::int32_t t, int displayExp, std::int32_t rows);

    /// Column buffer Bj (row 0; the guard lies before it), j in 0 ... 12.
    TComplexF* ColumnBuffer(int j) { return Columns[static_cast<std::size_t>(j)]; }
    /// B6, B3 and B5 (hop 4) or B3 (hop 2) from their neighbours; other hops do nothing.
    void InterpolateColumns(std::int32_t hop, std::int32_t rows);
    /// Moves the buffer order hop places towards B0.
    void RotateColumns(std::int32_t hop);

    /// Power of AverageCount frames from t on, c apart, into power[0 ... rows-1]. False when a
    /// frame must wait for samples (see LoadFrame); power is then unspecified.
    [[nodiscard]] bool AverageColumn(IWaveImg& image, std::int32_t t, double lastWeight, float alpha,
                                     int frameExp, int displayExp, std::int32_t rows, float* power,
                                     std::int32_t averageCount);

    /// Palette indexes 64 ... 191 of the rows of a column (its power) or of power values, with
    /// the kilohertz marks.
    void ColumnToGray(const TComplexF* column, std::int32_t rows, std::int32_t* out, double rowsPerKHz);
    void PowerToGray(const float* power, std::int32_t rows, std::int32_t* out, double rowsPerKHz);

    [[nodiscard]] int LevelsPerOctave() const { return Levels; }
    [[nodiscard]] std::int32_t HalfLen() const { return Half; }
    [[nodiscard]] std::span<const float> Frame() const { return FrameBuf; }
    [[nodiscard]] std::span<const float> WindowValues() const
    {
        return {Window.data(), static_cast<std::size_t>(2 * Half + 1)};
    }

private:
    void MarkKHz(std::int32_t rows, std::int32_t* out, double rowsPerKHz);

    TFFTPlan Plan;
    std::vector<float> FrameBuf; // 2^T + 2 floats: the frame, then the half spectrum
    std::vector<float> Samples;  // 2c + 2 samples of one frame
    std::vector<TComplexF> PhaseTable;
    int PhaseExp = 0;
    std::vector<float> Window;
    std::array<std::int32_t, 256> LogTable{};
    std::int32_t Half = 1;
    int Levels = 8;
    float LevelScale = 0.0f;
    std::vector<TComplexF> Storage; // 14 buffers: B0 ... B12 and the averaging scratch column
    std::array<TComplexF*, kColumnBufferCount> Columns{};
    TComplexF* Scratch = nullptr;
    std::array<std::int16_t, kMaxRowCount> MarkRows{}; // the rows a kilohertz mark falls on, rising
    std::int32_t MarkCount = 0;
    double MarkRowsPerKHz = -1.0; // the spacing MarkRows was made for
};

/// One computed grey column of a run.
class ESpecColumnSink {
public:
    /// Column x (0 first) with rows palette indexes, row 0 first.
    virtual void Column(std::int32_t x, const std::int32_t* grey, std::int32_t rows) = 0;

protected:
    ~ESpecColumnSink() = default;
};

/// The view-side settings of a run besides the derived ones.
struct TSpecRun {
    double FirstSample = 0.0; ///< sample index of plot column 0 (fractional)
    std::int32_t Width = 0;   ///< columns
    float Alpha = 0.0f;       ///< pre-emphasis
};

/// Computes columns 0 ... Width-1 through the engine by the column schedule of params and hands
/// each to sink in order. spec must have had SetWindow(params.HalfLen, ...). Returns the number
/// of columns delivered: fewer than Width when a frame had to wait for samples.
std::int32_t RunColumns(TTFSpec& spec, IWaveImg& image, const TSpecParams& params, int displayExp,
                        const TSpecRun& run, ESpecColumnSink& sink);

} // namespace vk27
