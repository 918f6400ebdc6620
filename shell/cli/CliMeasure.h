// vk27-cli measure: the measurement sequence without a window. Every wave of a wave list or a
// folder is opened in turn, measured with the readouts of the preset list's view (the channels'
// readouts and the RMS traces it opens), and one line of numbers is appended to the data file,
// as the main window's Measure sequence writes it. --shard I/N takes every N-th wave from I, so
// that shards run side by side (GNU parallel, a Slurm job array) and merge into one run's file.
#pragma once

#include "shell/cli/CliOptions.h"
#include "wavefile/GetWave.h"

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vk27 {

inline constexpr TCliSyntax kMeasureSyntax{
    "measure", "LIST_OR_DIR --out DATA.dat [--preset LIST.pre] [--shard I/N] [--ext .wav] [--index]",
    "a measurement sequence: one line of readout numbers per wave of a wave list or folder "
    "(a folder's files with the extension, .wav by default), appended to the data file; --shard I/N "
    "measures waves I, I+N, ... (from 0); --index starts each line with the wave's number and a tab, "
    "for merging shards"};

/// One wave of the sequence: its file, the interval of interest (T2 <= 0: to the end; both 0
/// for a folder's file: the whole wave) and the title written after its numbers.
struct TMeasureEntry {
    std::string Name;
    double T1 = 0.0;
    double T2 = 0.0;
    std::string Title;
};

/// The waves of a wave list (its entries, titled "<list> name") or of a folder (its ordinary
/// files whose extension equals ext ignoring case, in the order Next walks them, titled by
/// their names); false, with the reason on err, when source is neither.
bool CollectMeasureEntries(const std::string& source, const std::string& ext,
                           std::vector<TMeasureEntry>& entries, std::ostream& err);

/// "I/N" with 0 <= I < N: shard I of N.
bool ParseShard(std::string_view text, std::int32_t& index, std::int32_t& count);

int RunMeasure(std::span<const std::string_view> args, std::ostream& out, std::ostream& err,
               const TWaveReadEnv& env);
int RunMeasure(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

} // namespace vk27
