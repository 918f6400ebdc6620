// The epoch finder scored against truth and a peer, on fixtures made by make_epoch_fixtures.sh:
// glottal closures of praat's phonation synthesis (identified, missed, false, timing error), and
// praat's "To Pitch (ac)" on synthetic speech (gross error, voicing agreement, the deviation of
// the frames without a gross error). The figures are printed and kept as test properties; the
// bounds sit a little under what the finder reaches, so that a fault in the analysis shows while
// a change of rounding does not.
#include "shell/cli/CliEpochs.h"
#include "text/Numbers.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace vk27 {
namespace {

const std::string kFixtures = VK27_TIMEDOMAIN_FIXTURES;

/// The tab- or line-separated numbers of a text, row by row.
std::vector<std::vector<double>> Rows(const std::string& text)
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

std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string RunOn(int (*command)(std::span<const std::string_view>, std::ostream&, std::ostream&,
                                 const TWaveReadEnv&, IEpochFinderLoader*),
                  const std::string& path)
{
    const std::vector<std::string_view> args = {path};
    std::ostringstream out, err;
    EXPECT_EQ(command(args, out, err, DefaultWaveReadEnv(), nullptr), 0) << err.str();
    return out.str();
}

TEST(EpochScoreTest, ClosuresOfSynthesisedPulsesAreFound)
{
    std::vector<double> closures;
    for (const auto& row : Rows(FileText(kFixtures + "/pulses_16k_closures.txt")))
        closures.push_back(row[0] * 1000.0);
    ASSERT_GT(closures.size(), 100u);
    std::vector<double> boundaries; // epoch starts in ms, where an epoch with an F0 begins
    for (const auto& row : Rows(RunOn(RunEpochs, kFixtures + "/pulses_16k.wav")))
        if (row.size() == 3 && row[2] > 0.0)
            boundaries.push_back(row[0]);
    int identified = 0, missed = 0, falseAlarms = 0;
    double sum = 0.0, sumSq = 0.0;
    // Each closure owns the stretch from the midpoints to its neighbours.
    for (std::size_t k = 1; k + 1 < closures.size(); ++k) {
        const double from = (closures[k - 1] + closures[k]) / 2, to = (closures[k] + closures[k + 1]) / 2;
        int found = 0;
        double error = 0.0;
        for (double b : boundaries) {
            if (b < from || b >= to)
                continue;
            ++found;
            error = b - closures[k];
        }
        if (found == 0) {
            ++missed;
        } else if (found > 1) {
            ++falseAlarms;
        } else {
            ++identified;
            sum += error;
            sumSq += error * error;
        }
    }
    const int scored = static_cast<int>(closures.size()) - 2;
    const double rate = 100.0 * identified / scored;
    const double mean = identified > 0 ? sum / identified : 0.0;
    const double sd = identified > 1 ? std::sqrt(std::max(sumSq / identified - mean * mean, 0.0)) : 0.0;
    std::cout << "closures " << scored << ": identified " << FormatReal(rate, 0, 1) << " %, missed " << missed
              << ", false " << falseAlarms << "; timing error " << FormatReal(mean, 0, 3) << " ms mean, "
              << FormatReal(sd, 0, 3) << " ms sd\n";
    testing::Test::RecordProperty("identification_percent", FormatReal(rate, 0, 1));
    testing::Test::RecordProperty("timing_error_mean_ms", FormatReal(mean, 0, 3));
    testing::Test::RecordProperty("timing_error_sd_ms", FormatReal(sd, 0, 3));
    EXPECT_GT(rate, 95.0);
    EXPECT_LT(std::fabs(mean), 0.5);
    EXPECT_LT(sd, 0.2);
}

TEST(EpochScoreTest, F0AgreesWithPraatOnSpeech)
{
    const std::vector<std::vector<double>> praat = Rows(FileText(kFixtures + "/voice_16k_pitch.txt"));
    ASSERT_GT(praat.size(), 100u);
    const std::vector<std::vector<double>> runs = Rows(RunOn(RunF0, kFixtures + "/voice_16k.wav"));
    ASSERT_FALSE(runs.empty());
    int frames = 0, agree = 0, bothVoiced = 0, gross = 0;
    double fineSum = 0.0; // relative deviation summed over the frames without a gross error
    std::size_t r = 0;
    for (const auto& frame : praat) {
        const double ms = frame[0] * 1000.0;
        while (r + 1 < runs.size() && runs[r + 1][0] <= ms)
            ++r;
        const double ours = runs[r][1];
        const bool ourVoiced = ours > 0.0, theirVoiced = frame[1] > 0.0;
        ++frames;
        agree += ourVoiced == theirVoiced ? 1 : 0;
        if (ourVoiced && theirVoiced) {
            ++bothVoiced;
            const double deviation = std::fabs(ours - frame[1]) / frame[1];
            gross += deviation > 0.2 ? 1 : 0;
            fineSum += deviation > 0.2 ? 0.0 : deviation;
        }
    }
    const double agreement = 100.0 * agree / frames;
    const double grossRate = bothVoiced > 0 ? 100.0 * gross / bothVoiced : 100.0;
    const double fine = bothVoiced > gross ? 100.0 * fineSum / (bothVoiced - gross) : 100.0;
    std::cout << "praat frames " << frames << ": voicing agreement " << FormatReal(agreement, 0, 1)
              << " %, gross errors " << FormatReal(grossRate, 0, 1) << " % of " << bothVoiced
              << " frames voiced in both, the others " << FormatReal(fine, 0, 3) << " % apart\n";
    testing::Test::RecordProperty("voicing_agreement_percent", FormatReal(agreement, 0, 1));
    testing::Test::RecordProperty("gross_error_percent", FormatReal(grossRate, 0, 1));
    testing::Test::RecordProperty("fine_error_percent", FormatReal(fine, 0, 3));
    EXPECT_GT(agreement, 90.0);
    EXPECT_LT(grossRate, 15.0);
    // About 0.45 %; a period peak pulled by one block's energy alone gives some 0.65 %.
    EXPECT_LT(fine, 0.55);
}

} // namespace
} // namespace vk27
