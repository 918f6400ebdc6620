// Fuzz target over the compressed decoder: the first bytes choose the parameters (within
// what a header may say, hostile values included), the rest is the bit stream. The decoder
// must end, give no more samples than asked, and touch nothing outside its buffers.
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
    if (size < 6)
        return 0;
    TCodecParams params;
    params.Group = static_cast<std::int8_t>(data[0]);
    params.Order = static_cast<std::int8_t>(data[1]);
    params.Block = static_cast<std::int16_t>(data[2] | data[3] << 8);
    params.Log2AreaScale = static_cast<std::int8_t>(data[4]);
    params.Res = data[5] % 17;
    params.Alpha = (data[5] & 0x80) != 0 ? 0.9f : 1.0f;
    std::size_t pos = 6;
    TAccDecoder decoder(params, [&](std::uint8_t* buffer, std::int64_t count) -> std::int64_t {
        const std::size_t take = std::min<std::size_t>(static_cast<std::size_t>(count), size - pos);
        std::memcpy(buffer, data + pos, take);
        pos += take;
        return static_cast<std::int64_t>(take);
    });
    std::vector<std::int16_t> out(512);
    for (int guard = 0; guard < 1 << 16; ++guard) {
        const std::int32_t got = decoder.Decode(out.data(), 512);
        Check(got >= 0 && got <= 512);
        if (got == 0)
            break;
    }
    return 0;
}
