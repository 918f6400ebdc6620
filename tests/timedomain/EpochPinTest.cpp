// The built-in finder's output pinned bit for bit: a hash of every FindNext result and of the F0
// channel over long speech-like signals at the usual rates, and of the command line's epochs and
// F0 on recorded-style speech. Work on the finder's structure or speed must leave these as they
// are; a change of what it finds must change them on purpose, with the reason in its commit.
#include "shell/cli/CliEpochs.h"
#include "tests/timedomain/EpochTestSource.h"
#include "timedomain/EpchFind.h"
#include "timedomain/F0Pipes.h"
#include "wave/WaveObj.h"

#include <bit>
#include <cstdint>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace vk27 {
namespace {

/// 64-bit FNV-1a.
class THash {
public:
    void Add(std::uint64_t v)
    {
        for (int i = 0; i < 8; ++i) {
            Value ^= (v >> (8 * i)) & 0xFF;
            Value *= 0x100000001B3ULL;
        }
    }
    void Add(const std::string& text)
    {
        for (const char c : text) {
            Value ^= static_cast<unsigned char>(c);
            Value *= 0x100000001B3ULL;
        }
    }
    std::uint64_t Get() const { return Value; }

private:
    std::uint64_t Value = 0xCBF29CE484222325ULL;
};

/// Every FindNext result of a finder over values, then the F0 channel of a fresh one. The
/// finder must call most of the signal voiced, or the hash would pin little.
std::uint64_t FinderHash(const std::vector<float>& values, double rateHz)
{
    THash hash;
    std::int64_t voicedLength = 0;
    TRef<TEpochACF> finder = New<TEpochACF>(2000.0);
    TRef<TMemorySource> source = New<TMemorySource>(values, 1000.0 / rateHz, 20.0, 3000);
    finder->Connect(source.Get());
    for (std::size_t calls = 0; !finder->AtEnd() && calls < values.size(); ++calls) {
        std::int32_t start = 0, length = 0, segStart = 0, segLength = 0;
        double f0 = 0.0;
        if (!finder->FindNext(&start, &length, &f0, &segStart, &segLength))
            continue;
        hash.Add(static_cast<std::uint32_t>(start));
        hash.Add(static_cast<std::uint32_t>(length));
        hash.Add(std::bit_cast<std::uint64_t>(f0));
        hash.Add(static_cast<std::uint32_t>(segStart));
        hash.Add(static_cast<std::uint32_t>(segLength));
        voicedLength += f0 > 0.0 ? length : 0;
    }
    EXPECT_TRUE(finder->AtEnd());
    EXPECT_GT(voicedLength, 0.6 * static_cast<double>(values.size()));

    TRef<TEpochACF> second = New<TEpochACF>(2000.0);
    TRef<TEpochF0> pipe = New<TEpochF0>(second.Get());
    TRef<TMemorySource> again = New<TMemorySource>(values, 1000.0 / rateHz, 20.0, 3000);
    pipe->Connect(again.Get(), 0);
    TRef<TWaveObj> trace = New<TWaveObj>();
    trace->SetSource(pipe.Get(), 0, true);
    IWaveImg* image = trace->GetImage();
    for (std::int32_t steps = 0; !second->AtEnd() && steps < 100000; ++steps)
        image->Fill(image->GetCount() - image->GetFilled());
    for (std::int32_t i = 0; i < image->GetFilled(); ++i)
        hash.Add(std::bit_cast<std::uint32_t>(image->GetValue(i)));
    return hash.Get();
}

struct TPinCase {
    const char* Name;
    double RateHz;
    double Seconds;
    std::uint64_t Hash;
};

// One rate for each decimation (1, 2, 4) and the commonest recording rate.
const TPinCase kPinCases[] = {
    {"s40_at_10k", 10000, 40, 1284907551684755989ULL},
    {"s40_at_16k", 16000, 40, 10814468859916334751ULL},
    {"s20_at_44k1", 44100, 20, 4983052774800947428ULL},
    {"s20_at_48k", 48000, 20, 13736760797789803576ULL},
};

class EpochPinTest : public testing::TestWithParam<TPinCase> {};

TEST_P(EpochPinTest, FinderOutputIsUnchanged)
{
    const TPinCase& c = GetParam();
    EXPECT_EQ(FinderHash(SpeechLike(c.RateHz, c.Seconds), c.RateHz), c.Hash) << std::hex;
}

INSTANTIATE_TEST_SUITE_P(Rates, EpochPinTest, testing::ValuesIn(kPinCases),
                         [](const auto& row) { return std::string(row.param.Name); });

TEST(EpochPinTest, CommandLineOutputOnSpeechIsUnchanged)
{
    const std::string path = std::string(VK27_TIMEDOMAIN_FIXTURES) + "/voice_16k.wav";
    const std::vector<std::string_view> args = {path};
    std::ostringstream epochs, f0, err;
    ASSERT_EQ(RunEpochs(args, epochs, err, DefaultWaveReadEnv(), nullptr, {}), 0) << err.str();
    ASSERT_EQ(RunF0(args, f0, err, DefaultWaveReadEnv(), nullptr, {}), 0) << err.str();
    THash a, b;
    a.Add(epochs.str());
    b.Add(f0.str());
    EXPECT_EQ(a.Get(), 5025717251103470704ULL) << std::hex;
    EXPECT_EQ(b.Get(), 15435068392637201725ULL) << std::hex;
}

} // namespace
} // namespace vk27
