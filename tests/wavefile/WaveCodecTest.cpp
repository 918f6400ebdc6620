// The compressed codec: the bit-level cases of its layout, bit-exact round trips over many
// signals and lengths, and streams that are cut or corrupt.
#include "wavefile/WaveCodec.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace vk27 {
namespace {

std::vector<std::uint16_t> EncodeAll(const std::vector<std::int16_t>& x, const TCodecParams& params,
                                     std::int32_t piece = 333)
{
    TAccEncoder encoder(params);
    for (std::size_t i = 0; i < x.size(); i += static_cast<std::size_t>(piece))
        encoder.Encode(x.data() + i, static_cast<std::int32_t>(std::min<std::size_t>(piece, x.size() - i)));
    encoder.Finish();
    return encoder.Words();
}

/// Decodes n samples from words cut to byteLimit bytes, the source giving at most chunk bytes a call.
std::vector<std::int16_t> DecodeAll(const std::vector<std::uint16_t>& words, const TCodecParams& params,
                                    std::size_t n, std::size_t byteLimit = SIZE_MAX,
                                    std::size_t chunk = SIZE_MAX)
{
    std::vector<std::uint8_t> bytes;
    for (const std::uint16_t w : words) {
        bytes.push_back(static_cast<std::uint8_t>(w & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(w >> 8));
    }
    bytes.resize(std::min(bytes.size(), byteLimit));
    std::size_t pos = 0;
    TAccDecoder decoder(params, [&](std::uint8_t* buffer, std::int64_t count) -> std::int64_t {
        const std::size_t take = std::min({static_cast<std::size_t>(count), bytes.size() - pos, chunk});
        std::memcpy(buffer, bytes.data() + pos, take);
        pos += take;
        return static_cast<std::int64_t>(take);
    });
    std::vector<std::int16_t> out(n);
    std::size_t got = 0;
    while (got < n) {
        const std::int32_t step =
            decoder.Decode(out.data() + got, static_cast<std::int32_t>(std::min<std::size_t>(512, n - got)));
        if (step == 0)
            break;
        got += static_cast<std::size_t>(step);
    }
    out.resize(got);
    return out;
}

/// The bits of words, least significant first, as text.
std::string BitText(const std::vector<std::uint16_t>& words, std::size_t count)
{
    std::string bits;
    for (std::size_t i = 0; i < count; ++i)
        bits.push_back(((words[i / 16] >> (i % 16)) & 1) != 0 ? '1' : '0');
    return bits;
}

TEST(WaveCodecTest, BitLayoutOfGroupsAndCodes)
{
    TCodecParams params;
    params.Order = 0;
    params.Group = 4;
    // x = 0, 0, 0, 0 then -1, -1, ...: residuals 0,0,0,0 (k 0: four 1 bits), then -1, 0, 0, 0.
    const std::vector<std::uint16_t> words = EncodeAll({0, 0, 0, 0, -1, -1, -1, -1}, params);
    // k = 0000, 1 1 1 1; k = 0000, -1 -> u 1 -> "01", then 1 1 1.
    EXPECT_EQ(BitText(words, 4 + 4 + 4 + 5), "0000"
                                             "1111"
                                             "0000"
                                             "01111");
    EXPECT_EQ(DecodeAll(words, params, 8), (std::vector<std::int16_t>{0, 0, 0, 0, -1, -1, -1, -1}));
    // The running sum of the residuals with alpha 1 and P 0.
    const std::vector<std::int16_t> ramp = {5, 10, 15, 20, 25};
    EXPECT_EQ(DecodeAll(EncodeAll(ramp, params), params, 5), ramp);
}

TEST(WaveCodecTest, ConstantChannelCostsOneBitPerValueAfterTheFirstGroup)
{
    TCodecParams params; // P 12, N 1024, G 64
    const std::vector<std::int16_t> x(2048, 1000);
    const std::vector<std::uint16_t> words = EncodeAll(x, params);
    EXPECT_EQ(DecodeAll(words, params, x.size()), x);
    // 2 * (12 + 1024) values: the codes stay 0 and every residual after the first is 0. The
    // first group (12 codes, 1000 as u 2000, 51 zeros) takes k 4: 4 + 5 * 64 + 125 bits; the
    // next 31 groups 4 + 64 bits each; the last 24 values 4 + 24 bits.
    const std::size_t bits = (4 + 5 * 64 + 125) + 31 * (4 + 64) + (4 + 24);
    EXPECT_EQ(words.size(), (bits + 15) / 16);
    const std::string text = BitText(words, bits);
    EXPECT_EQ(text.substr(0, 4), "0010");
    EXPECT_EQ(text.substr(449, 68), "0000" + std::string(64, '1'));
    EXPECT_EQ(text.substr(bits - 28), "0000" + std::string(24, '1'));
}

TEST(WaveCodecTest, RoundTripsAreExact)
{
    std::mt19937 random(27);
    std::normal_distribution<double> gauss(0.0, 3000.0);
    std::vector<std::pair<std::string, std::vector<std::int16_t>>> signals;
    const std::size_t n = 5000;
    std::vector<std::int16_t> sine(n), white(n), pink(n), square(n), silence(n, 0), speechLike(n),
        twelveBit(n);
    double b0 = 0, b1 = 0, b2 = 0;
    for (std::size_t i = 0; i < n; ++i) {
        sine[i] = static_cast<std::int16_t>(std::lround(16000 * std::sin(0.05 * static_cast<double>(i))));
        white[i] = static_cast<std::int16_t>(std::clamp(gauss(random), -16384.0, 16383.0));
        const double g = gauss(random);
        b0 = 0.99765 * b0 + g * 0.0990460;
        b1 = 0.96300 * b1 + g * 0.2965164;
        b2 = 0.57000 * b2 + g * 1.0526913;
        pink[i] = static_cast<std::int16_t>(std::clamp(b0 + b1 + b2 + g * 0.1848, -16384.0, 16383.0));
        square[i] = (i / 40) % 2 == 0 ? 16383 : -16384;
        const double env = 0.5 + 0.5 * std::sin(0.002 * static_cast<double>(i));
        speechLike[i] = static_cast<std::int16_t>(
            env * (6000 * std::sin(0.07 * i) + 2500 * std::sin(0.31 * i) + gauss(random) / 10));
        twelveBit[i] = static_cast<std::int16_t>(white[i] / 8);
    }
    // Full-scale alternation: residuals beyond 16 bits, wrapped on both sides.
    std::vector<std::int16_t> extreme(n);
    for (std::size_t i = 0; i < n; ++i)
        extreme[i] = (i % 3 == 0) ? 32767 : -32768;
    signals = {{"sine", sine},      {"white", white},     {"pink", pink},
               {"square", square},  {"silence", silence}, {"speech-like", speechLike},
               {"extreme", extreme}};
    for (const auto& [name, signal] : signals)
        for (const std::size_t length : {1u, 511u, 512u, 513u, 1023u, 1024u, 1025u, 1500u, 5000u}) {
            SCOPED_TRACE(name + " " + std::to_string(length));
            const std::vector<std::int16_t> x(signal.begin(),
                                              signal.begin() + static_cast<std::ptrdiff_t>(length));
            TCodecParams params;
            ASSERT_EQ(DecodeAll(EncodeAll(x, params), params, length), x);
        }
    // A 12-bit converter: three bits dropped, RES 12.
    TCodecParams twelve;
    twelve.Res = 15 - DroppedBits(12);
    EXPECT_EQ(twelve.Res, 12);
    EXPECT_EQ(DroppedBits(16), 0);
    EXPECT_EQ(DroppedBits(0), 0);
    EXPECT_EQ(DecodeAll(EncodeAll(twelveBit, twelve), twelve, n), twelveBit);
    // White noise compresses little, a sine well.
    EXPECT_LT(EncodeAll(sine, TCodecParams{}).size(), n / 2);
}

TEST(WaveCodecTest, CutAndCorruptStreamsEndCleanly)
{
    std::vector<std::int16_t> x(3000);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<std::int16_t>(std::lround(9000 * std::sin(0.03 * static_cast<double>(i))));
    TCodecParams params;
    const std::vector<std::uint16_t> words = EncodeAll(x, params);
    const std::vector<std::int16_t> cut = DecodeAll(words, params, x.size(), words.size());
    ASSERT_LT(cut.size(), x.size());
    EXPECT_EQ(cut, std::vector<std::int16_t>(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(cut.size())));
    // All-zero words: a unary run longer than any code ends the data.
    EXPECT_TRUE(DecodeAll(std::vector<std::uint16_t>(10000, 0), params, 100).empty());
    // Random words: whatever comes, it ends and never more than asked.
    std::mt19937 random(5);
    for (int trial = 0; trial < 50; ++trial) {
        std::vector<std::uint16_t> noise(200 + trial * 7);
        for (std::uint16_t& w : noise)
            w = static_cast<std::uint16_t>(random());
        EXPECT_LE(DecodeAll(noise, params, 4000).size(), 4000u);
    }
    // Hostile parameters are refused by the decoder.
    for (TCodecParams bad :
         {TCodecParams{64, 12, 0}, TCodecParams{64, -1}, TCodecParams{64, 65}, TCodecParams{0}}) {
        EXPECT_FALSE(ValidCodecParams(bad));
        EXPECT_TRUE(DecodeAll(words, bad, 10).empty());
    }
    TCodecParams noScale;
    noScale.Log2AreaScale = 0;
    EXPECT_FALSE(ValidCodecParams(noScale));
}

TEST(WaveCodecTest, SourcePiecesAndCutsKeepTheSamples)
{
    // The bit reader takes whole 8-byte loads where it can and single bytes near the end of what
    // it holds: neither the size of the source's pieces nor where the data is cut may change a
    // sample, and a cut stream gives a prefix of the channel.
    std::vector<std::int16_t> x(20000);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<std::int16_t>(
            std::lround(7000 * std::sin(0.045 * static_cast<double>(i)) + ((i * 7919) % 601) - 300.0));
    const TCodecParams params;
    const std::vector<std::uint16_t> words = EncodeAll(x, params);
    const std::size_t bytes = words.size() * 2;
    ASSERT_GT(bytes, 8200u);
    for (const std::size_t chunk : {1u, 3u, 7u, 8u, 9u, 1000u, 4095u, 4096u}) {
        SCOPED_TRACE("pieces of " + std::to_string(chunk));
        EXPECT_EQ(DecodeAll(words, params, x.size(), SIZE_MAX, chunk), x);
    }
    std::size_t previous = 0;
    for (const std::size_t cut :
         {0u, 1u, 2u, 5u, 8u, 9u, 15u, 16u, 17u, 100u, 4095u, 4096u, 4097u, 4103u, 8192u,
          static_cast<unsigned>(bytes - 9), static_cast<unsigned>(bytes - 1)}) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        for (const std::size_t chunk : {5u, 4096u}) {
            const std::vector<std::int16_t> got = DecodeAll(words, params, x.size(), cut, chunk);
            ASSERT_LE(got.size(), x.size());
            EXPECT_EQ(got, std::vector<std::int16_t>(x.begin(),
                                                     x.begin() + static_cast<std::ptrdiff_t>(got.size())));
            EXPECT_GE(got.size(), previous) << "more bytes never give fewer samples";
            previous = got.size();
        }
    }
    EXPECT_GT(previous, x.size() - 64) << "a cut in the last byte loses only the last few values";
}

/// The values of a stream written as one group (G larger than the stream).
std::vector<std::int32_t> OneGroupValues(const std::vector<std::uint16_t>& words, std::size_t count)
{
    std::size_t bit = 0;
    const auto take = [&]() {
        const std::uint32_t value = (words[bit / 16] >> (bit % 16)) & 1u;
        ++bit;
        return value;
    };
    std::uint32_t k = 0;
    for (int i = 0; i < 4; ++i)
        k |= static_cast<std::uint32_t>(take()) << i;
    std::vector<std::int32_t> values;
    while (values.size() < count) {
        std::uint32_t u = 0;
        for (std::uint32_t i = 0; i < k; ++i)
            u |= static_cast<std::uint32_t>(take()) << i;
        std::uint32_t zeros = 0;
        while (take() == 0)
            ++zeros;
        u |= zeros << k;
        values.push_back((u & 1) != 0 ? -static_cast<std::int32_t>(u >> 1) - 1
                                      : static_cast<std::int32_t>(u >> 1));
    }
    return values;
}

TEST(WaveCodecTest, SingularBlocksKeepThePreviousCodes)
{
    // A voiced block ending in silence, then a block of digital silence: that block's system
    // is all zero, so its codes are the first block's.
    std::vector<std::int16_t> x(2048, 0);
    for (std::size_t i = 0; i < 1000; ++i)
        x[i] = static_cast<std::int16_t>(std::lround(6000 * std::sin(0.2 * static_cast<double>(i)) +
                                                     3000 * std::sin(0.53 * static_cast<double>(i))));
    TCodecParams params;
    params.Group = 1 << 20;
    const std::vector<std::uint16_t> words = EncodeAll(x, params);
    ASSERT_EQ(DecodeAll(words, params, x.size()), x);
    const std::vector<std::int32_t> values = OneGroupValues(words, 2 * (12 + 1024));
    const std::vector<std::int32_t> first(values.begin(), values.begin() + 12);
    const std::vector<std::int32_t> second(values.begin() + 1036, values.begin() + 1048);
    EXPECT_NE(first, std::vector<std::int32_t>(12, 0));
    EXPECT_EQ(second, first);
}

TEST(WaveCodecTest, ShortBlocksRepeatThePreviousCodes)
{
    // 1500 samples, N 1024: the 476 of the second block are coded with the first block's codes.
    std::vector<std::int16_t> x(1500);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<std::int16_t>(std::lround(8000 * std::sin(0.1 * static_cast<double>(i))));
    TCodecParams params;
    params.Group = 1 << 20; // one group: the values can be read back in order
    const std::vector<std::uint16_t> words = EncodeAll(x, params);
    EXPECT_EQ(DecodeAll(words, params, x.size()), x);
    const std::vector<std::int32_t> values = OneGroupValues(words, 12 + 1024 + 12);
    EXPECT_NE(std::vector<std::int32_t>(values.begin(), values.begin() + 12),
              std::vector<std::int32_t>(12, 0));
    EXPECT_EQ(std::vector<std::int32_t>(values.begin() + 1036, values.end()),
              std::vector<std::int32_t>(values.begin(), values.begin() + 12));
    // A channel shorter than N / 2 is coded with zero codes: P zero values first.
    TCodecParams small;
    small.Group = 12;
    const std::vector<std::uint16_t> shortWords = EncodeAll(std::vector<std::int16_t>(100, 7), small);
    EXPECT_EQ(BitText(shortWords, 4 + 12), "0000"
                                           "111111111111");
}

/// A long channel of many kinds, made with integer arithmetic only so that it is the same on
/// every machine: resonant voiced stretches under an envelope, breath noise, clicks, silence,
/// a constant, full-scale squares and noise whose residuals leave 16 bits.
std::vector<std::int16_t> VariedSignal(std::size_t n)
{
    std::mt19937 random(2027);
    std::vector<std::int16_t> x(n);
    // Three resonators y[i] = (c * y[i-1] >> 14) - y[i-2], c = 2^15 cos(w), driven by a pulse
    // train whose period drifts.
    const std::int64_t c[3] = {32000, 29500, 22000};
    std::int64_t y1[3] = {0, 0, 0}, y2[3] = {0, 0, 0};
    std::int64_t lowPass = 0;
    std::int32_t period = 160, phase = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t segment = (i / 7919) % 8;
        const std::int64_t noise = static_cast<std::int64_t>(random() % 4001) - 2000;
        lowPass += (noise - lowPass) >> 2;
        std::int64_t value = 0;
        if (segment <= 2 || segment == 5) {
            const std::int64_t pulse = phase == 0 ? 9000 : 0;
            if (++phase >= period) {
                phase = 0;
                period = 120 + static_cast<std::int32_t>(random() % 80);
            }
            std::int64_t sum = 0;
            for (int r = 0; r < 3; ++r) {
                const std::int64_t next = ((c[r] * y1[r]) >> 15) - y2[r] + pulse - (y1[r] >> 6);
                y2[r] = y1[r];
                y1[r] = std::clamp<std::int64_t>(next, -60000, 60000);
                sum += y1[r];
            }
            const std::int64_t envelope = static_cast<std::int64_t>(i % 7919); // 0 .. 7918
            value = sum * envelope / 7919 / 4 + lowPass / 8;
        } else if (segment == 3) {
            value = lowPass; // breath
        } else if (segment == 4) {
            value = (i % 2000) < 1000 ? 0 : ((i % 97) == 0 ? 12000 : 0); // silence, clicks
        } else if (segment == 6) {
            value = (i / 300) % 2 == 0 ? -1234 : ((i / 37) % 2 == 0 ? 16383 : -16384);
        } else {
            value = static_cast<std::int64_t>(random() % 65536) - 32768; // beyond 16-bit residuals
        }
        x[i] = static_cast<std::int16_t>(std::clamp<std::int64_t>(value, -32768, 32767));
    }
    return x;
}

/// 64-bit FNV-1a over the 16-bit values.
template <typename T>
std::uint64_t Fnv1a(const std::vector<T>& values)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const T value : values)
        for (int shift : {0, 8}) {
            hash ^= (static_cast<std::uint16_t>(value) >> shift) & 0xFFu;
            hash *= 1099511628211ull;
        }
    return hash;
}

struct TStreamCase {
    const char* Name;
    TCodecParams Params;
    std::int32_t Dropped;      // low bits dropped from the 15-bit samples
    std::uint64_t StreamHash;  // of the encoded words
    std::uint64_t DecodedHash; // of the decoded samples
};

class WaveCodecStreamTest : public testing::TestWithParam<TStreamCase> {};

// The stream of a long varied channel is pinned: any change of a coded bit, in the encoder's
// analysis, its filter or the Rice coder, changes the hash. The decoded samples are pinned too,
// and where the pre-emphasis is exact (alpha 1) they are the input.
TEST_P(WaveCodecStreamTest, EncodedWordsAreUnchanged)
{
    const TStreamCase& row = GetParam();
    std::vector<std::int16_t> x = VariedSignal(150000);
    for (std::int16_t& sample : x)
        sample = static_cast<std::int16_t>(sample / (1 << (row.Dropped + 1)));
    const std::vector<std::uint16_t> words = EncodeAll(x, row.Params, 4093);
    const std::vector<std::int16_t> decoded = DecodeAll(words, row.Params, x.size());
    ASSERT_EQ(decoded.size(), x.size());
    if (row.Params.Alpha == 1.0f) {
        EXPECT_EQ(decoded, x);
    }
    EXPECT_EQ(Fnv1a(words), row.StreamHash) << std::hex << Fnv1a(words);
    EXPECT_EQ(Fnv1a(decoded), row.DecodedHash) << std::hex << Fnv1a(decoded);
}

const TStreamCase kStreamCases[] = {
    {"system", TCodecParams{}, 0, 0x049294a139f5b91dull, 0xfc6e8798b9f29b48ull},
    {"res12", TCodecParams{64, 12, 1024, 1.0f, 8, 12}, 3, 0x857e4478f3549a26ull, 0xeea3bffd79b278a5ull},
    {"no_predictor", TCodecParams{64, 0, 1024, 1.0f, 8, 15}, 0, 0x96c97621677b6718ull, 0xfc6e8798b9f29b48ull},
    {"long_order", TCodecParams{17, 32, 4096, 1.0f, 16, 15}, 0, 0xc0b620fa00e2b6f2ull, 0xfc6e8798b9f29b48ull},
    {"order64", TCodecParams{100, 64, 300, 1.0f, 4, 15}, 0, 0xad15b365803aa0f2ull, 0xfc6e8798b9f29b48ull},
    {"pre_emphasis", TCodecParams{64, 12, 1024, 0.9375f, 8, 15}, 0, 0x47abe7195a3f12d5ull,
     0xfc6e8798b9f29b48ull},
    {"pre_emphasis_p0", TCodecParams{64, 0, 1024, 0.9375f, 8, 15}, 0, 0x806493cc2934bbb9ull,
     0xfc6e8798b9f29b48ull},
};

INSTANTIATE_TEST_SUITE_P(Streams, WaveCodecStreamTest, testing::ValuesIn(kStreamCases),
                         [](const auto& row) { return std::string(row.param.Name); });

} // namespace
} // namespace vk27
