// The command line's formant frames pinned bit for bit: a hash of the whole output of
// vk27-cli formants over long speech-like signals. Work on the list, the files or the speed of
// the computation must leave these as they are; a change of what it computes must change them on
// purpose, with the reason in its commit.
#include "shell/cli/CliFormants.h"
#include "tests/timedomain/EpochTestSource.h"
#include "tests/wavefile/WaveBytes.h"
#include "text/Numbers.h"
#include "wavefile/ByteStream.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace vk27 {
namespace {

/// 64-bit FNV-1a of a text.
std::uint64_t TextHash(const std::string& text)
{
    std::uint64_t value = 0xCBF29CE484222325ULL;
    for (const char c : text) {
        value ^= static_cast<unsigned char>(c);
        value *= 0x100000001B3ULL;
    }
    return value;
}

/// seconds of SpeechLike at rateHz as an own wave file of 16-bit words.
std::string SpeechFile(double rateHz, double seconds)
{
    const std::vector<float> v = SpeechLike(rateHz, seconds);
    std::vector<std::int16_t> words(v.size());
    for (std::size_t i = 0; i < v.size(); ++i)
        words[i] = static_cast<std::int16_t>(std::lround(std::clamp(v[i] * 16384.0f, -32767.0f, 32767.0f)));
    const std::string sampleMs = FormatReal(1000.0 / rateHz, 0, 7);
    return test::WaveBlock({"NSAMP=" + std::to_string(words.size()), "NCHAN=1", "sample_ms=" + sampleMs,
                            "CH=1", "CHname=mic", "range=2"}) +
           test::Words(words);
}

struct TFormantPin {
    const char* Name;
    double RateHz;
    double Seconds;
    std::uint64_t Hash;
};

const TFormantPin kFormantPins[] = {
    {"s60_at_16k", 16000, 60, 7542846475065678092ULL},
    {"s20_at_44k1", 44100, 20, 6037678472547899773ULL},
};

class FormantPinTest : public testing::TestWithParam<TFormantPin> {};

TEST_P(FormantPinTest, CommandLineOutputIsUnchanged)
{
    const TFormantPin& c = GetParam();
    TMemoryOpener files;
    THeaderTemplates templates;
    files.Add("speech.wav", SpeechFile(c.RateHz, c.Seconds));
    const std::vector<std::string_view> args = {"speech.wav"};
    std::ostringstream out, err;
    ASSERT_EQ(RunFormants(args, out, err, TWaveReadEnv{&files, &templates}, nullptr), 0) << err.str();
    // The hash must pin voiced frames with formants, not a run of empty ones.
    EXPECT_GT(out.str().size(), static_cast<std::size_t>(c.Seconds * 2000));
    EXPECT_EQ(TextHash(out.str()), c.Hash) << std::hex;
}

INSTANTIATE_TEST_SUITE_P(Rates, FormantPinTest, testing::ValuesIn(kFormantPins),
                         [](const auto& row) { return std::string(row.param.Name); });

} // namespace
} // namespace vk27
