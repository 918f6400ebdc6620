// Fuzz target over the own wave header and the wave reader: the bytes are parsed as a header,
// every channel is resolved and read to its end, the bytes are opened as a wave file (every
// linked name answers with the same bytes, so chains run as long as the reader lets them), as
// a stand-alone header and as a synthesis script.
#include "tests/fuzz/FuzzSupport.h"
#include "tests/wavefile/FakeSet.h"
#include "wavefile/GetWave.h"
#include "wavefile/WFileHdr.h"
#include "wavefile/WaveSynth.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

using namespace vk27;
using namespace vk27::fuzz;

/// Pulls a pipe to its end; the samples never pass the announced count.
void Drain(IWavePipe& pipe)
{
    TRef<IWaveDescriptorC> descriptor;
    pipe.GetDescriptor(descriptor.Out());
    Check(descriptor && descriptor->GetCount() >= 0);
    TRef<test::TCollectReceiver> receiver(New<test::TCollectReceiver>());
    for (int guard = 0; guard < 4096 && pipe.Deliver(receiver.Get(), 1, 8192); ++guard)
        Check(receiver->GetFilled() <= descriptor->GetCount());
    Check(receiver->GetFilled() <= descriptor->GetCount());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto bytes = std::make_shared<const std::string>(reinterpret_cast<const char*>(data), size);
    const std::span<const std::uint8_t> span(data, size);

    TAsciiHeader header;
    if (ParseAsciiHeader(span, header)) {
        Check(header.Res >= 1 && header.Res <= 16);
        Check(header.SamplePeriodMs >= 0.0);
        for (std::int32_t channel = 0; channel <= kMaxHeaderChannels + 1; ++channel) {
            TChannelLayout layout;
            if (!ResolveChannel(header, channel, static_cast<std::int64_t>(size), layout))
                continue;
            Check(layout.Count >= 0 && layout.DataStart >= 0 && layout.StrideWords >= 1);
            Check(layout.DataStart + 2 * (static_cast<std::int64_t>(layout.Count) - 1) * layout.StrideWords <=
                      static_cast<std::int64_t>(size) ||
                  layout.Count == 0);
        }
    }

    TEveryName files(bytes);
    THeaderTemplates templates;
    TWaveReadEnv env{&files, &templates};
    TRef<test::TFakeSet> set(New<test::TFakeSet>());
    const std::int32_t status = OpenWaveByName(set.Get(), "fuzz.wav", env);
    Check(status != kWaveStatusFailed);
    Check(set->GetChannelCount() <= kMaxChannels);
    // One stream per channel, a file at most once per chain: the opens stay bounded.
    Check(files.Opens <= 2 * kMaxChannels + 2 * kMaxLinkedFiles + 64);
    // The reader's pipes end with their data; a script's silent pipe never does.
    for (std::int32_t c = 1; c <= set->GetChannelCount(); ++c)
        if (auto* reader = dynamic_cast<TGetWave*>(set->Wave(c).Pipe.Get()))
            Drain(*reader);

    if (RegisterHeaderTemplate("fuzz.hdr", env)) {
        Check(templates.Count() == 1);
        TRef<test::TFakeSet> raw(New<test::TFakeSet>());
        if (ReadWaveFile(raw.Get(), "take.fuzz", false, env) > 0)
            Drain(*raw->Wave(1).Pipe);
    }
    return 0;
}
