// Fuzz target over the files only libsndfile reads: the bytes are one file; each channel it
// offers is opened, described and read for a few thousand samples, which must stay in the
// model's 15 bits and never exceed the announced count.
#include "tests/fuzz/FuzzSupport.h"
#include "wave/WaveDef.h"
#include "wavefile/ByteStream.h"
#include "wavefile/SndFileIn.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

using vk27::fuzz::Check;

/// Enough to pass a few blocks of any codec, little enough to keep each run short.
constexpr std::int32_t kSamplesRead = 4096;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace vk27;
    auto bytes = std::make_shared<const std::string>(reinterpret_cast<const char*>(data), size);
    std::array<std::int16_t, 1000> piece{};
    for (std::int32_t channel = 1; channel <= 3; ++channel) {
        TMemoryStream stream(bytes);
        const std::unique_ptr<TSndFileDecoder> decoder = TSndFileDecoder::Open(stream, channel);
        if (!decoder)
            return 0;
        const TDecodedFormat& format = decoder->Format();
        Check(format.FileChannels >= channel && format.Count >= 0 && format.RateHz >= 1.0);
        std::int32_t total = 0;
        while (total < kSamplesRead) {
            const std::int32_t got = decoder->Read(piece.data(), static_cast<std::int32_t>(piece.size()));
            Check(got >= 0 && got <= static_cast<std::int32_t>(piece.size()));
            if (got == 0)
                break;
            for (std::int32_t i = 0; i < got; ++i)
                Check(piece[static_cast<std::size_t>(i)] >= -16384 &&
                      piece[static_cast<std::size_t>(i)] <= 16383);
            total += got;
        }
        Check(total <= format.Count);
        if (format.FileChannels == channel)
            return 0;
    }
    return 0;
}
