// The two formant files: ".fbw" (one line per record: time, F1-F3, level, length, averaging width
// or order) and ".gpl" (one line per frame: epoch time, three values and the log-area ratios of
// the frame's polynomial), their readers as sequences a formant list drives, their writers, and
// which of the two a wave's formants go to.
#pragma once

#include "spectral/FFBCalc.h"
#include "spectral/FFBSeq.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vk27 {

/// The records of a ".fbw" file. Each record takes F1-F3 (as computed and as final), the level
/// and the order from its line; a record with a frame gets its predictor again from the channel,
/// as the mean in log-area ratios over itself and its averaging width of records on each side
/// (records with a frame and the same order), and its pole pairs from that predictor, without
/// choosing formants again. The predictors are computed in the calling thread, which alone reads the
/// channel; the poles on a compute thread, and records are handed over in the order of the file.
class TFFBOpenLPC : public TFFBSequence {
public:
    /// Nil when the file cannot be read. source is the analysed image. With pipelined false (or
    /// when no thread can be had) the poles are found in the calling thread too.
    static std::unique_ptr<TFFBOpenLPC> Open(const std::string& fileName, IWaveImg* source,
                                             bool pipelined = true);
    static std::unique_ptr<TFFBOpenLPC> FromText(std::string_view text, IWaveImg* source,
                                                 bool pipelined = true);
    ~TFFBOpenLPC() override;

    /// The order the first line states (1 ... 256).
    [[nodiscard]] std::int32_t GetListOrder() const { return ListOrder; }

    bool NextFrame() override;
    bool Exhausted() override { return Next >= Lines.size(); }
    void ProcessFrame(TFFBFrame* record, EFFBList& list) override;
    void FlushFrames(EFFBList& list) override;

private:
    struct TLine {
        std::int32_t Start = 0;
        std::int32_t Length = 0;
        float F[3] = {};
        float LevelDb = -100.f;
        std::int32_t Width = 0;
        std::int32_t Order = 0;
    };

    TFFBOpenLPC(std::string_view text, IWaveImg* source);
    /// The lines whose frames are averaged into line i's predictor.
    void Window(std::size_t i, std::size_t& from, std::size_t& to) const;
    static void Unused(void* self, TFFBSlot& slot);
    static void PoleStage(void* self, TFFBSlot& slot);
    /// The pole pairs of the record's predictor, without choosing formants.
    void Poles(TFFBFrame& record);

    TFFBAverage Calc;
    TLpcRootFinder Roots; // the pole stage's
    std::vector<TLine> Lines;
    std::size_t Next = 0;
    std::int32_t ListOrder = 1;
    std::unique_ptr<TFFBPipeline> Pipe; // last: its worker uses the finder above
};

/// The frames of a ".gpl" file: one per epoch, of one period (or 20 ms) from a quarter of it
/// before the epoch, with the polynomial of the line's ratios and the formants chosen from it.
class TFFBOpenGPL : public TFFBSequence {
public:
    static std::unique_ptr<TFFBOpenGPL> Open(const std::string& fileName, IWaveImg* source);
    static std::unique_ptr<TFFBOpenGPL> FromText(std::string_view text, IWaveImg* source);

    /// round(1 / sample interval) + 2, within 1 ... 256.
    [[nodiscard]] std::int32_t GetListOrder() const { return ListOrder; }

    bool NextFrame() override;
    bool Exhausted() override { return Next >= Lines.size(); }
    void ProcessFrame(TFFBFrame* record, EFFBList& list) override;

private:
    struct TLine {
        std::int32_t Epoch = 0;
        float Param[3] = {};
        std::vector<double> Lar; ///< element 0 unused, then the ratios
    };

    TFFBOpenGPL(std::string_view text, IWaveImg* source);

    TRef<IWaveImg> Source;
    TLpcRootFinder Roots;
    std::vector<TLine> Lines;
    std::size_t Next = 0;
    std::int32_t ListOrder = 1;
    double PeriodMs = 1.0;
};

/// The lines of a ".fbw" file for the records from first on (without line ends).
[[nodiscard]] std::vector<std::string> FbwLines(const TFFBFrame* first, std::int32_t order, double periodMs);
/// The ".gpl" line of a record with a frame (without line end).
[[nodiscard]] std::string GplLine(const TFFBFrame& record, double periodMs);

/// Write the files through a temporary file that replaces the old one only when complete.
[[nodiscard]] bool WriteFbw(const std::string& fileName, const TFFBFrame* first, std::int32_t order,
                            double periodMs);
[[nodiscard]] bool WriteGpl(const std::string& fileName, const TFFBFrame* first, double periodMs);

/// A time or length in samples as files and frames give them: the nearest whole number, halves to
/// the even one, limited to 32 bits; 0 for a value that is not a number.
[[nodiscard]] std::int32_t RoundToInt32(double v);

/// Where a wave's formants are kept.
struct TFormantFile {
    std::string Name;
    bool Gpl = false; ///< the ".gpl" format, else ".fbw"
};

/// The "voc" preset keeps them beside the wave as ".gpl"; every other one as the wave's analysis
/// file with the extension ".FBW".
[[nodiscard]] TFormantFile FormantFileOf(const std::string& waveName, std::string_view presetName);

} // namespace vk27
