// Fuzz target over the analyses on hostile files: the bytes are opened as a wave file, and the
// first few thousand samples of its first channel, with the period, range and offset its header
// claims, go through the spectrogram, the epoch finder and one formant frame. Each must end, and
// in time, whatever the header says.
#include "spectral/FFBCalc.h"
#include "spectral/TFSpec.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/wave/WaveTestUtil.h"
#include "tests/wavefile/FakeSet.h"
#include "timedomain/EpchFindFactory.h"
#include "wave/WaveImg.h"
#include "wavefile/GetWave.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vk27;
using namespace vk27::fuzz;

/// Analyses look at no more samples than this.
constexpr std::int32_t kMaxSamples = 4096;
constexpr std::int32_t kSpectrogramColumns = 32;
constexpr std::int32_t kFrameOrder = 14;
constexpr double kF0CeilingHz = 2000.0;

class TNoSink final : public ESpecColumnSink {
public:
    void Column(std::int32_t x, const std::int32_t* grey, std::int32_t rows) override
    {
        Check(x >= 0 && x < kSpectrogramColumns && rows >= 0 && rows <= kMaxRowCount);
        for (std::int32_t r = 0; r < rows; ++r)
            Check(grey[r] >= 0 && grey[r] < 256);
    }
};

/// The first samples of the file's channel 1 as an image of their own, with its description.
TRef<TWaveImg> FirstSamples(IWavePipe& pipe, std::int32_t channel)
{
    TRef<TWaveImg> file(TWaveImg::Create(&pipe, nullptr, channel));
    file->Fill(kMaxSamples);
    const std::int32_t count = std::min(file->GetFilled(), kMaxSamples);
    if (count <= 0)
        return {};
    std::vector<float> values(static_cast<std::size_t>(count));
    file->ReadValues(values.data(), 0, count);
    TRef<TWaveDescriptorC> described =
        test::Describe(count, file->GetRange(), file->GetOffset(), file->GetSamplePeriod());
    TRef<test::TVectorPipe> copy = New<test::TVectorPipe>(std::move(values), described.Get());
    return TRef<TWaveImg>(TWaveImg::Create(copy.Get(), nullptr, 0));
}

void Spectrogram(TWaveImg& image)
{
    TSpecSettings settings;
    settings.SamplePeriodMs = image.GetSamplePeriod();
    settings.HeightPx = 256;
    settings.SamplesPerColumn = static_cast<double>(image.GetCount()) / kSpectrogramColumns;
    const std::optional<TSpecParams> params = DeriveSpecParams(settings);
    if (!params || params->RowCount < 1)
        return;
    TTFSpec spec;
    if (!spec.SetWindow(params->HalfLen, image.GetRange(), -72.0))
        return;
    TSpecRun run;
    run.Width = kSpectrogramColumns;
    run.Alpha = 1.0f;
    TNoSink sink;
    Check(RunColumns(spec, image, *params, settings.DisplayExp, run, sink) == kSpectrogramColumns);
}

void Epochs(TWaveImg& image)
{
    TRef<IEpochFinder> finder = CreateEpochFinder(kF0CeilingHz, nullptr);
    TRef<IWaveSourceC> source;
    image.CreateSource(source.Out());
    finder->Connect(source.Get());
    // Each call moves the finder on by at least one frame of a few samples.
    for (std::int32_t calls = 0; !finder->AtEnd(); ++calls) {
        Check(calls <= 4 * kMaxSamples);
        std::int32_t start = 0, length = 0, segStart = 0, segLength = 0;
        double f0Hz = 0.0;
        if (finder->FindNext(&start, &length, &f0Hz, &segStart, &segLength) && length > 0)
            Check(start >= 0 && std::isfinite(f0Hz));
    }
    finder->Connect(nullptr);
}

void FormantFrame(TWaveImg& image, std::int32_t length)
{
    TFFBCalc calc(&image, 4.0, 0.0, kFrameOrder);
    TFFBFrame record(kMaxLpcOrder, kFrameOrder);
    record.FrameStart = image.GetCount() / 4;
    record.FrameLength = std::clamp(length, 1, kMaxLpcFrame);
    record.SamplePeriod = image.GetSamplePeriod();
    if (!calc.ComputeFrame(record))
        return;
    Check(record.PoleCount >= 0 && record.RealCount >= 0 && record.CoefCount >= 0);
    Check(2 * record.PoleCount + record.RealCount + record.CoefCount <= record.Capacity());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto bytes = std::make_shared<const std::string>(reinterpret_cast<const char*>(data), size);
    TEveryName files(bytes);
    THeaderTemplates templates;
    TWaveReadEnv env{&files, &templates};
    TRef<test::TFakeSet> set(New<test::TFakeSet>());
    if (OpenWaveByName(set.Get(), "fuzz.wav", env) <= 0 || set->GetChannelCount() < 1)
        return 0;
    auto* pipe = dynamic_cast<TGetWave*>(set->Wave(1).Pipe.Get());
    if (pipe == nullptr)
        return 0;
    TRef<TWaveImg> image = FirstSamples(*pipe, set->Wave(1).PipeChannel);
    if (!image)
        return 0;
    Spectrogram(*image);
    Epochs(*image);
    FormantFrame(*image, std::min(image->GetCount(), 512));
    return 0;
}
