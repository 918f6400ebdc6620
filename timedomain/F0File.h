// The pitch file (".F0"): a step trace as one line per run of equal F0 values, the run's start in
// ms and its value in Hz, both with 3 decimals, tab-separated, CR LF line ends. A stretch of 0
// (unvoiced) is a run like any other.
#pragma once

#include "text/StrDef.h"
#include "wave/WaveDef.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vk27 {

/// The extension of a pitch file made for a wave.
inline constexpr const char* kF0Extension = ".F0";

/// One run of a step trace: its first sample and the value it holds up to the next run.
struct TF0Run {
    std::int32_t Start = 0;
    float Hz = 0.0f;

    bool operator==(const TF0Run&) const = default;
};

/// The runs of a step trace: the first at sample 0, a new one at every sample whose value
/// differs from the one before (a constant trace is one run). Empty for no samples.
[[nodiscard]] std::vector<TF0Run> F0Runs(std::span<const float> values);
/// The same over a trace, read a block at a time; the samples it has not got count as 0.
[[nodiscard]] std::vector<TF0Run> F0Runs(IWaveImg& trace);

/// The text of a run: start x dtMs, a tab, the value; 3 decimals each, no line end.
[[nodiscard]] std::string F0Line(const TF0Run& run, double dtMs);

/// Writes runs as a pitch file through the text writer: the old file is replaced only once the
/// new one is whole. False when it cannot be created or any write fails (the old file stays).
[[nodiscard]] bool WriteF0File(const std::string& fileName, std::span<const TF0Run> runs, double dtMs);

/// The runs a pitch file's lines give on a trace of count samples at dtMs. Each line is a time in
/// ms and a value in Hz separated by blanks; its run starts at nearest(t / dtMs) on the trace's own
/// grid, so that times written with 3 decimals come back to the sample they were written for. The
/// trace holds 0 before the first line. Lines that are not two finite numbers, values below 0,
/// and times before the previous line's are skipped; a time past the end starts its run at the
/// end; of lines that start on the same sample the last holds. The runs are in order, at most
/// one per sample, and start with sample 0. Empty when count < 1 or dtMs is not above 0.
[[nodiscard]] std::vector<TF0Run> ReadF0Runs(IStrIn& text, double dtMs, std::int32_t count);

} // namespace vk27
