// The jitter table: the tracker's steps gathered into tokens (equal slices of the stretch) and,
// with several tokens, their average, minimum, maximum and standard deviation; the rows as the
// clipboard and the measurement log get them; and the measurement of one channel between two
// sample indexes.
#pragma once

#include "timedomain/CorrTrk.h"
#include "wave/WaveDef.h"

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace vk27 {

/// The measures of a token, in the order they are kept.
enum class EJitMeasure : std::int32_t { Ppd, F0, Jit, PctJit, PctShm, Snr };
inline constexpr std::int32_t kJitMeasureCount = 6;
using TJitValues = std::array<double, kJitMeasureCount>;

/// What the SNR of a token reads when its noise is below 1e-12 of its signal (or none).
inline constexpr double kSnrCeilingDb = 120.0;

/// Tokens shorter than this many ms are not made longer.
inline constexpr double kMaxTokenMs = 100.0;

class TJitTabulate {
public:
    /// tokens below 2 mean one token from the first usable step to endMs; t0Ms is the time of
    /// the sample before the first one analysed.
    void Start(std::int32_t tokens, double t0Ms, double endMs);
    /// One step of the tracker that moved on advanceMs. Resets trk and err at a token's start.
    void Step(double advanceMs, const TCorrStep& step, std::int32_t& trk, std::int32_t& err);
    /// Finishes the token under way when fewer than requested were finished.
    void Finish();

    /// Two or more tokens asked for: the table has the Avg, Min, Max and StD rows.
    bool HasSummary() const { return Requested >= 2; }
    std::int32_t TokensFinished() const { return Finished; }
    /// The last finished token's values (one token: the result).
    const TJitValues& Current() const { return Value; }
    TJitValues Average() const;
    TJitValues Deviation() const;
    const TJitValues& Minimum() const { return Min; }
    const TJitValues& Maximum() const { return Max; }
    std::int32_t Trk() const { return LastTrk; }
    std::int32_t Err() const { return LastErr; }
    std::int32_t TrkMin() const { return MinTrk; }
    std::int32_t TrkMax() const { return MaxTrk; }
    std::int32_t ErrMin() const { return MinErr; }
    std::int32_t ErrMax() const { return MaxErr; }
    double TokenStart() const { return StartMs; }
    double TokenEnd() const { return EndMs; }
    double TokenLength() const { return LengthMs; }
    double TokenGap() const { return GapMs; }

private:
    enum class EPhase { First, Waiting, Running, Done };

    void FinishToken();
    void ClearToken();

    EPhase Phase = EPhase::First;
    std::int32_t Requested = 1;
    std::int32_t Finished = 0;
    double T = 0.0;
    double FinalMs = 0.0;
    double StartMs = 0.0;
    double EndMs = 0.0;
    double LengthMs = 0.0;
    double GapMs = 0.0;

    TJitValues Value{};
    TJitValues Sum{};
    TJitValues SumSquares{};
    TJitValues Min{99.0, 999.0, 9.0, 99.0, 99.0, 99.0};
    TJitValues Max{};
    std::int32_t LastTrk = 0, LastErr = 0;
    std::int32_t MinTrk = 9999, MaxTrk = 0, MinErr = 9999, MaxErr = 0;

    std::int32_t Steps = 0;
    double SumPeriod = 0.0, SumF0 = 0.0, SumDelta = 0.0, SumShimmer = 0.0, SumSignal = 0.0, SumNoise = 0.0;
};

/// "F0\tppd\tjit\t%jit\t%shm\tsnr": F0 with 1 decimal, ppd and jit 3, %jit and %shm 2, snr 1.
std::string JitterRow(const TJitValues& values);

/// The lines Copy puts on the clipboard: the file name, the times (ms), the column heads and
/// the table.
std::vector<std::string> JitterClipboardLines(const TJitTabulate& table, const std::string& fileName,
                                              double initialMs, double finalMs);
/// The lines a measurement sequence appends to its log for one record.
std::vector<std::string> JitterLogLines(const TJitTabulate& table, const std::string& fileName,
                                        double initialMs, double finalMs);
/// The clipboard lines as the clipboard gets them: each ended by CR LF, then a terminating zero.
std::vector<char> JitterClipboardBlock(const TJitTabulate& table, const std::string& fileName,
                                       double initialMs, double finalMs);

/// The message for a token count the analysis refuses (below 0, or 1), nil for one it takes
/// (0 and 2 or more; 0 means one token).
const char* TokenCountFault(std::int32_t tokens);
/// The tokens field: empty means one token (0); otherwise a whole number that
/// TokenCountFault takes. False with the message ("invalid integer field" or that of
/// TokenCountFault) when it is not.
bool ParseTokens(std::string_view text, std::int32_t& tokens, std::string& message);

/// Lowest and highest F0 (Hz) the trackers search.
inline constexpr double kJitLowestF0 = 50.0;
inline constexpr double kJitHighestF0 = 800.0;

/// Measures the channel of image between the sample indexes first and last (last clipped to
/// what the channel holds) with the correlation tracker or, with prediction, the prediction
/// tracker. False when no period could be established: table is then cleared.
bool MeasureJitter(IWaveImg* image, std::int32_t first, std::int32_t last, std::int32_t tokens,
                   bool prediction, TJitTabulate& table);

} // namespace vk27
