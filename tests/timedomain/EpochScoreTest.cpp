// The epoch finder scored against truth and a peer, on fixtures made by make_epoch_fixtures.sh:
// glottal closures of praat's phonation synthesis (identified, missed, false, timing error), and
// praat's "To Pitch (ac)" on synthetic speech (gross error, voicing agreement, the deviation of
// the frames without a gross error). The figures are printed and kept as test properties; the
// bounds sit a little under what the finder reaches, so that a fault in the analysis shows while
// a change of rounding does not.
#include "tests/timedomain/EpochScore.h"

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

std::string RunOn(TCliEpochCommand command, const std::string& path)
{
    return RunEpochCommand(command, {path});
}

/// Both finders put their epochs on the closures: the strict one changes only which periods
/// and which frames count.
class EpochClosureTest : public testing::TestWithParam<const char*> {};

TEST_P(EpochClosureTest, ClosuresOfSynthesisedPulsesAreFound)
{
    std::vector<double> closures;
    for (const auto& row : Rows(FileText(kFixtures + "/pulses_16k_closures.txt")))
        closures.push_back(row[0] * 1000.0);
    ASSERT_GT(closures.size(), 100u);
    std::vector<double> boundaries; // epoch starts in ms, where an epoch with an F0 begins
    const std::string path = kFixtures + "/pulses_16k.wav";
    for (const auto& row :
         Rows(RunEpochCommand(RunEpochs, {path, "--finder", GetParam()}, {VK27_STRICT_MODULE_DIR})))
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

INSTANTIATE_TEST_SUITE_P(Finders, EpochClosureTest, testing::Values("builtin", "strict"),
                         [](const auto& row) { return std::string(row.param); });

TEST(EpochScoreTest, F0AgreesWithPraatOnSpeech)
{
    const std::vector<std::vector<double>> praat = Rows(FileText(kFixtures + "/voice_16k_pitch.txt"));
    ASSERT_GT(praat.size(), 100u);
    const std::vector<std::vector<double>> runs = Rows(RunOn(RunF0, kFixtures + "/voice_16k.wav"));
    ASSERT_FALSE(runs.empty());
    const TPraatScore score = ScoreAgainstPraat(praat, runs);
    const int frames = score.Frames, bothVoiced = score.BothVoiced;
    const double agreement = 100.0 - score.DisagreePercent, fine = score.FinePercent;
    const double grossRate = bothVoiced > 0 ? score.GrossPercent : 100.0;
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
