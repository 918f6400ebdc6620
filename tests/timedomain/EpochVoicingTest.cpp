// Voicing and period against praat's "To Pitch (ac)" on the fixtures of make_voicing_fixtures.sh
// and make_epoch_fixtures.sh, for both finders of vk27-cli f0: noise that must stay unvoiced,
// a low male telephone voice whose second harmonic outweighs the first, speech over a steady
// tone, a female voice in noise, and plain synthetic speech. The figures of both finders are printed side by
// side and kept as test properties; the strict finder must meet its bounds. The built-in finder is held to
// what it does by the pinned hashes instead: these fixtures show where it falls short.
#include "tests/timedomain/EpochScore.h"

#include <gtest/gtest.h>
#include <iostream>
#include <string>

namespace vk27 {
namespace {

struct TVoicingCase {
    const char* Name; ///< the fixture is NAME_16k.wav, praat's pitch NAME_16k_pitch.txt
    bool Noise;       ///< no frame is voiced
};

const TVoicingCase kVoicingCases[] = {
    {"pink", true}, {"white", true}, {"lowmale", false}, {"tone", false}, {"noisy", false}, {"voice", false},
};

class EpochVoicingTest : public testing::TestWithParam<TVoicingCase> {};

TEST_P(EpochVoicingTest, StrictFinderAgreesWithPraat)
{
    const TVoicingCase& c = GetParam();
    const std::string wave = kFixtures + "/" + c.Name + "_16k.wav";
    const auto praat = Rows(FileText(kFixtures + "/" + c.Name + "_16k_pitch.txt"));
    ASSERT_GT(praat.size(), 100u);
    TPraatScore scores[2];
    const char* finders[] = {"builtin", "strict"};
    for (int i = 0; i < 2; ++i) {
        const auto runs =
            Rows(RunEpochCommand(RunF0, {wave, "--finder", finders[i]}, {VK27_STRICT_MODULE_DIR}));
        ASSERT_FALSE(runs.empty());
        scores[i] = ScoreAgainstPraat(praat, runs);
        const TPraatScore& s = scores[i];
        std::cout << c.Name << ' ' << finders[i] << ": " << s.Frames << " frames, voiced "
                  << FormatReal(s.VoicedPercent, 0, 1) << " %, voicing disagreement "
                  << FormatReal(s.DisagreePercent, 0, 1) << " %, gross errors "
                  << FormatReal(s.GrossPercent, 0, 1) << " % of " << s.BothVoiced << " voiced in both\n";
        const std::string key = finders[i];
        testing::Test::RecordProperty(key + "_voiced_percent", FormatReal(s.VoicedPercent, 0, 1));
        testing::Test::RecordProperty(key + "_disagreement_percent", FormatReal(s.DisagreePercent, 0, 1));
        testing::Test::RecordProperty(key + "_gross_percent", FormatReal(s.GrossPercent, 0, 1));
    }
    const TPraatScore& strict = scores[1];
    if (c.Noise) {
        EXPECT_LE(strict.VoicedPercent, 10.0);
    } else {
        EXPECT_LE(strict.DisagreePercent, 6.0);
        EXPECT_LE(strict.GrossPercent, 3.0);
        EXPECT_GT(strict.BothVoiced, strict.Frames / 3);
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, EpochVoicingTest, testing::ValuesIn(kVoicingCases),
                         [](const auto& row) { return std::string(row.param.Name); });

} // namespace
} // namespace vk27
