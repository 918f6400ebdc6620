// Fuzz target over the format detector and the foreign headers: the bytes are one file, every
// channel it may name is resolved, and each layout must stay inside the file it describes.
#include "tests/fuzz/FuzzSupport.h"
#include "wavefile/ByteStream.h"
#include "wavefile/WFileIn.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// Each pass asks ReadForeignHeader for one channel, from the same leading bytes and a fresh stream
// over the shared copy. The returned layout is then checked by arithmetic alone, without reading
// samples. An unrecognised format ends the run, while a missing channel only moves on to the next.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace vk27;
    using namespace vk27::fuzz;
    auto bytes = std::make_shared<const std::string>(reinterpret_cast<const char*>(data), size);
    const auto fileBytes = static_cast<std::int64_t>(size);
    const std::span<const std::uint8_t> head(data, std::min<std::size_t>(size, kHeaderReadBytes));
    for (std::int32_t channel = 1; channel <= 9; ++channel) {
        TMemoryStream stream(bytes);
        const TForeignHeader header = ReadForeignHeader(head, stream, channel);
        if (header.Format == TWaveFormat::None) {
            Check(!header.HasChannel);
            return 0;
        }
        if (!header.HasChannel)
            continue;
        const TChannelLayout& layout = header.Layout;
        Check(layout.Count >= 0 && layout.StrideWords >= 1 && layout.DataStart >= 0);
        Check(layout.SamplePeriodMs >= 0.0);
        std::int64_t held = 0;
        for (const TDataSegment& segment : layout.Segments) {
            Check(segment.Count >= 0 && segment.Start >= 0);
            // Start is in bytes and the stride in 16-bit words: 3 samples at stride 2 span (3 - 1)
            // * 2 * 2 + 2 = 10 bytes. An empty segment spans none, but its Start must still not
            // pass the file's end.
            Check(segment.Start +
                      (segment.Count > 0 ? (segment.Count - 1) * 2 * segment.StrideWords + 2 : 0) <=
                  fileBytes);
            held += segment.Count;
        }
        // Segments may hold more samples than the layout announces, never fewer. Without segments,
        // the extent is checked only when BlockBytes is zero.
        if (!layout.Segments.empty())
            Check(layout.Count <= held);
        else if (layout.BlockBytes == 0 && layout.Count > 0)
            Check(layout.DataStart + (layout.Count - 1) * layout.SampleBytes * layout.StrideWords +
                      layout.SampleBytes <=
                  fileBytes);
    }
    return 0;
}
