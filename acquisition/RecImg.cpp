#include "acquisition/RecImg.h"

#include "acquisition/PortReader.h"
#include "acquisition/Presets.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vk27 {

namespace {

/// Clock lag at the start of a recording, ms.
constexpr double kStartLagMs = 100.0;
/// A buffer length at or above this is taken as it is by the external switch; below, the
/// switch may run the recording twice as long.
constexpr double kExtStopLongSec = 100.0;
/// A prompt's file name as the preset holds it: one line of a preset list.
constexpr std::int32_t kPromptNameLength = 1024;

std::int32_t RoundToCount(double x)
{
    if (!std::isfinite(x) || x <= 0.0)
        return 0;
    const double r = std::nearbyint(x);
    return r >= static_cast<double>(std::numeric_limits<std::int32_t>::max())
               ? std::numeric_limits<std::int32_t>::max()
               : static_cast<std::int32_t>(r);
}

} // namespace

void TRecImgView::Update(std::int32_t)
{
    Owner.Tick();
}

bool TRecImgView::CanDiscard(bool ask)
{
    if (ask)
        Owner.Host.ShowMessage(kStillRecordingText);
    return false;
}

std::int32_t TRecImg::TotalFor(double bufSec, double periodMs, bool extStop)
{
    if (!(periodMs > 0.0))
        return 0;
    const double factor = extStop && bufSec < kExtStopLongSec ? 2000.0 : 1000.0;
    return RoundToCount(bufSec * factor / periodMs);
}

TRecImg::TRecImg(IRecHost& host, IMultiWaveObj* target, bool extStop, std::int32_t purpose,
                 IRecPreset* preset, ENotify* owner, IPortReader* port)
    : Host(host), Target(target), Owner(owner), Purpose(purpose), ExtStop(extStop), View(*this),
      Frame(host.Counter(), host.Frames()), Clock(host.Counter()), Preset(preset), Port(port)
{
    if (!Preset)
        return;
    NScan = Preset->NScan();
    const std::int32_t step = Preset->DChan(1);
    Period = step > 0 ? Preset->SampleMs() * NScan / step : 0.0;
    Total = TotalFor(Preset->BufSec(), Period, ExtStop);
}

TRecImg::~TRecImg()
{
    DetachViews();
}

bool TRecImg::Start()
{
    Frame.Create();
    if (StartRecording())
        return true;
    // The channels laid out before the failure must not keep a view that goes with us.
    DetachViews();
    Owner = nullptr;
    return false;
}

void TRecImg::DetachViews()
{
    if (Registered)
        Host.RemoveUpdate(&View);
    Registered = false;
    for (TRef<IWaveObj>& wave : Channels)
        if (wave)
            wave->RemoveView(&View);
}

void TRecImg::HandleMessage(std::int32_t code)
{
    if (code == kRecFreeCommand)
        Free();
}

TWaveImg* TRecImg::ChannelImage(std::int32_t c) const
{
    return c >= 1 && c <= ChannelCount ? Images[static_cast<std::size_t>(c)].Get() : nullptr;
}

TRecLosses TRecImg::Losses() const
{
    return {Xruns.load(), Lost.load(), KeepPace};
}

void TRecImg::StartDevice()
{
    Host.AddUpdate(&View);
    Registered = true;
    Clock.StartClock(Preset->SampleMs(), kStartLagMs);
    Preset->SetRecorded(true);
}

void TRecImg::PlayPrompt()
{
    if (Purpose >= kPurposeNull || !Preset)
        return;
    char name[kPromptNameLength];
    Preset->PromptFile(name, sizeof name);
    if (name[0] != '\0')
        Host.PlaySound(name);
}

bool TRecImg::PrepareChannels()
{
    ChannelCount = 0;
    // The one check of a preset: it refuses every layout value the strides and sizes below
    // would trip over, so nothing here divides by zero or sizes a block from nonsense.
    if (!Preset || !Target || !CheckRecPreset(Preset.Get()) || Total <= 0)
        return false;
    ChannelCount = Preset->NChan();
    IWaveObj* first = Target->BeginNew();
    if (first == nullptr) {
        ChannelCount = 0;
        return false;
    }
    Pipe = New<TRecPipe>();
    SetupChannel(first, 1);
    for (std::int32_t c = 2; c <= ChannelCount; ++c) {
        IWaveObj* wave = Target->AddChannel(first);
        if (wave == nullptr) {
            ChannelCount = c - 1;
            break;
        }
        SetupChannel(wave, c);
    }
    Target->EndNew();
    for (std::int32_t c = 1; c <= ChannelCount; ++c) {
        // Every block exists before a device writes: a buffer thread only writes samples.
        if (!Images[static_cast<std::size_t>(c)] || !Images[static_cast<std::size_t>(c)]->Reserve()) {
            ChannelCount = 0;
            return false;
        }
    }
    const double shownSec = std::min(Preset->BufSec(), Preset->DspSec());
    const std::int32_t d = RoundToCount(shownSec * 1000.0 / Preset->SampleMs());
    first->SetView(0, d, 0, d);
    // The scroll position marks the end of the data shown: nothing has arrived yet.
    first->SetScrollPos(0);
    return ChannelCount > 0;
}

void TRecImg::SetupChannel(IWaveObj* wave, std::int32_t c)
{
    TRef<TWaveDescriptorC> descriptor = MakeDescriptor(Preset.Get(), c);
    const std::int64_t count = static_cast<std::int64_t>(Total) * NScan / std::max(Preset->DChan(c), 1);
    descriptor->SetCount(
        static_cast<std::int32_t>(std::min<std::int64_t>(count, std::numeric_limits<std::int32_t>::max())));
    // A null measurement sees the raw levels.
    descriptor->SetOffset(Purpose == kPurposeNull ? 0.0 : Preset->ChannelOffset(c));
    Pipe->SetDescriptor(descriptor.Get());
    wave->SetSource(Pipe.Get(), c, true);
    wave->AddView(&View, kViewScrollUser);
    Channels[static_cast<std::size_t>(c)] = wave;
    Images[static_cast<std::size_t>(c)] = dynamic_cast<TWaveImg*>(wave->GetImage());
}

std::int32_t TRecImg::Room(std::int32_t c) const
{
    const TWaveImg* image = ChannelImage(c);
    if (image == nullptr)
        return 0;
    auto* mutableImage = const_cast<TWaveImg*>(image);
    return std::max(mutableImage->GetCount() - mutableImage->GetFilled(), 0);
}

std::int32_t TRecImg::Append(std::int32_t c, const std::int16_t* data, std::int32_t stride,
                             std::int32_t count)
{
    if (count <= 0)
        return 0;
    TWaveImg* image = ChannelImage(c);
    // Each channel by its own room: channels of another step hold fewer samples than channel 1.
    const std::int32_t taken = std::min(count, Room(c));
    if (taken > 0)
        image->Receive(data, kFormatRaw16, stride, taken);
    if (taken < count)
        AddLost(count - taken);
    return taken;
}

bool TRecImg::SwitchStops(std::int64_t shown)
{
    if (!ExtStop || !StopSwitchClosed(Port, Preset->PPMask()))
        return false;
    // The switch counts only once the first screenful has been recorded.
    return Period * static_cast<double>(shown) / 1000.0 > Preset->DspSec();
}

void TRecImg::Tick()
{
    if (Freed)
        return;
    Frame.WaitFrame();
    const std::int64_t n = Clock.Pace(DevicePosition());
    if (SwitchStops(n)) {
        ExtStop = false;
        StopRecording();
        return;
    }
    if (n > 0 && Channels[1])
        Channels[1]->SetScrollPos(static_cast<std::int32_t>(std::min<std::int64_t>(n, Total)));
}

void TRecImg::Free()
{
    if (Freed)
        return;
    Freed = true;
    // Keep the recorder alive through the end even when the host drops it on Finished.
    TRef<TRecImg> self = this;
    FreeDevice();
    // A stopped take is as long as what was recorded.
    for (std::int32_t c = 1; c <= ChannelCount; ++c)
        Channels[static_cast<std::size_t>(c)]->Truncate(Images[static_cast<std::size_t>(c)]->GetFilled());
    DetachViews();
    if (ChannelCount > 0) {
        IWaveObj* first = Channels[1].Get();
        const std::int32_t length = Images[1]->GetFilled();
        // An empty take keeps its cursors at 0, not at -1.
        const std::int32_t last = std::max(length - 1, 0);
        if (first->GetViewLast() >= length)
            first->SetView(0, last, 0, last);
    }
    Pipe.Reset();
    Target.Reset();
    if (ENotify* owner = std::exchange(Owner, nullptr))
        owner->Notify(Purpose);
    Host.Finished();
}

} // namespace vk27
