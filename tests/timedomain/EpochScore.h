// What the epoch scoring tests share: the fixtures' numbers, the command line's F0 and epochs
// of a fixture, and the frame-by-frame comparison of an F0 with praat's pitch.
#pragma once

#include "shell/cli/CliEpochs.h"
#include "text/Numbers.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace vk27 {

inline const std::string kFixtures = VK27_TIMEDOMAIN_FIXTURES;

/// The tab- or line-separated numbers of a text, row by row.
inline std::vector<std::vector<double>> Rows(const std::string& text)
{
    std::vector<std::vector<double>> rows;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<double> fields;
        std::istringstream cells(line);
        std::string cell;
        while (std::getline(cells, cell, '\t')) {
            double v = 0.0;
            if (ParseDouble(cell, v))
                fields.push_back(v);
        }
        if (!fields.empty())
            rows.push_back(fields);
    }
    return rows;
}

inline std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

using TCliEpochCommand = int (*)(std::span<const std::string_view>, std::ostream&, std::ostream&,
                                 const TWaveReadEnv&, IEpochFinderLoader*, std::span<const std::string>);

/// The output of vk27-cli epochs or f0 with args, finder modules from moduleFolders.
inline std::string RunEpochCommand(TCliEpochCommand command, const std::vector<std::string>& args,
                                   const std::vector<std::string>& moduleFolders = {})
{
    const std::vector<std::string_view> views(args.begin(), args.end());
    std::ostringstream out, err;
    EXPECT_EQ(command(views, out, err, DefaultWaveReadEnv(), nullptr, moduleFolders), 0) << err.str();
    return out.str();
}

/// An F0 against praat's pitch, over praat's frames.
struct TPraatScore {
    int Frames = 0;
    int BothVoiced = 0;
    int OursOnly = 0;           ///< frames voiced by us alone
    double VoicedPercent = 0.0; ///< of the frames, voiced by us
    double DisagreePercent = 0.0;
    double GrossPercent = 0.0; ///< of the frames both call voiced, more than 20 % apart
    double FinePercent = 0.0;  ///< the mean deviation of the others (100 when there are none)
};

/// praat: rows of frame time in s and F0 (0 unvoiced); runs: rows of start in ms and F0, as
/// vk27-cli f0 writes them.
inline TPraatScore ScoreAgainstPraat(const std::vector<std::vector<double>>& praat,
                                     const std::vector<std::vector<double>>& runs)
{
    TPraatScore score;
    int agree = 0, gross = 0, voiced = 0;
    double fineSum = 0.0; // relative deviation summed over the frames without a gross error
    std::size_t r = 0;
    for (const auto& frame : praat) {
        const double ms = frame[0] * 1000.0;
        while (r + 1 < runs.size() && runs[r + 1][0] <= ms)
            ++r;
        const double ours = runs.empty() ? 0.0 : runs[r][1];
        const bool ourVoiced = ours > 0.0, theirVoiced = frame[1] > 0.0;
        ++score.Frames;
        voiced += ourVoiced ? 1 : 0;
        agree += ourVoiced == theirVoiced ? 1 : 0;
        score.OursOnly += ourVoiced && !theirVoiced ? 1 : 0;
        if (ourVoiced && theirVoiced) {
            ++score.BothVoiced;
            const double deviation = std::fabs(ours - frame[1]) / frame[1];
            gross += deviation > 0.2 ? 1 : 0;
            fineSum += deviation > 0.2 ? 0.0 : deviation;
        }
    }
    const int frames = std::max(score.Frames, 1);
    score.VoicedPercent = 100.0 * voiced / frames;
    score.DisagreePercent = 100.0 * (score.Frames - agree) / frames;
    score.GrossPercent = score.BothVoiced > 0 ? 100.0 * gross / score.BothVoiced : 0.0;
    score.FinePercent = score.BothVoiced > gross ? 100.0 * fineSum / (score.BothVoiced - gross) : 100.0;
    return score;
}

} // namespace vk27
