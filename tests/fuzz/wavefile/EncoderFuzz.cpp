// Fuzz target over the compressed encoder: the first bytes choose the parameters (any group,
// order, block, scale and resolution a header may carry), the rest are 16-bit samples, reduced
// to the kept bits as the writer reduces them. With the pre-emphasis the system writes, the
// decoder must give every sample back exactly, however the input is cut into pieces.
#include "tests/fuzz/FuzzSupport.h"
#include "wavefile/WaveCodec.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace vk27;
    using namespace vk27::fuzz;
    constexpr std::size_t kParamBytes = 7;
    if (size < kParamBytes)
        return 0;
    TCodecParams params;
    params.Group = 1 + data[0] % 128;
    params.Order = data[1] % (kMaxCodecOrder + 1);
    params.Block = 1 + (data[2] | (data[3] & 0x0F) << 8); // 1 ... 4096
    params.Log2AreaScale = 1 + data[4] % 16;
    params.Res = 1 + data[5] % 15;
    // Pieces as a writer hands them over: 1 ... 256 samples each.
    const std::int32_t piece = 1 + data[6];
    if (!ValidCodecParams(params))
        return 0;

    const std::int32_t dropped = 15 - params.Res;
    std::vector<std::int16_t> samples((size - kParamBytes) / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const auto raw =
            static_cast<std::int16_t>(data[kParamBytes + 2 * i] | data[kParamBytes + 2 * i + 1] << 8);
        samples[i] = static_cast<std::int16_t>(raw / (1 << dropped));
    }
    const auto count = static_cast<std::int32_t>(samples.size());

    TAccEncoder encoder(params);
    for (std::int32_t done = 0; done < count; done += piece)
        encoder.Encode(samples.data() + done, std::min(piece, count - done));
    encoder.Finish();
    const std::vector<std::uint16_t> words = encoder.Words();

    std::size_t pos = 0;
    TAccDecoder decoder(params, [&](std::uint8_t* buffer, std::int64_t bytes) -> std::int64_t {
        std::int64_t given = 0;
        for (; given + 1 < bytes && pos < words.size(); given += 2, ++pos) {
            buffer[given] = static_cast<std::uint8_t>(words[pos] & 0xFF);
            buffer[given + 1] = static_cast<std::uint8_t>(words[pos] >> 8);
        }
        return given;
    });
    std::vector<std::int16_t> decoded(static_cast<std::size_t>(count));
    std::int32_t got = 0;
    while (got < count) {
        const std::int32_t n = decoder.Decode(decoded.data() + got, std::min(512, count - got));
        if (n <= 0)
            break;
        got += n;
    }
    Check(got == count);
    Check(std::equal(samples.begin(), samples.end(), decoded.begin()));
    return 0;
}
