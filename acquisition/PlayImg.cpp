/*
 * Streams one or two channel images to a playback device through a pool of buffers. Play opens the
 * device and primes it; Service then takes played buffers from the front of Queue, refills them
 * from Next and sends them again, until none is in use. Queue and Free hold indices into Headers,
 * and InUse counts those taken from Free. An opened playback ends through StopPlaying, which
 * closes the device and calls Finished.
 */
#include "acquisition/PlayImg.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vk27 {

TPlayImg::TPlayImg(std::unique_ptr<IAudioPlayback> device, IPlayHost& host, std::string deviceName,
                   std::string configText)
    : Device(std::move(device)), Host(host), DeviceName(std::move(deviceName)),
      ConfigText(std::move(configText))
{
}

TPlayImg::~TPlayImg()
{
    // Runs this class's own Finished, since the derived part is already destroyed; a class that
    // overrides Finished must stop playback in its own destructor to have it called.
    StopPlaying();
}

void TPlayImg::SetDevice(std::unique_ptr<IAudioPlayback> device, std::string deviceName,
                         std::string configText)
{
    if (Opened || device == nullptr)
        return;
    Device = std::move(device);
    DeviceName = std::move(deviceName);
    ConfigText = std::move(configText);
}

std::int32_t TPlayImg::RateOf(double samplePeriodMs)
{
    if (!(samplePeriodMs > 0.0) || !std::isfinite(samplePeriodMs))
        return 0;
    const double rate = std::round(1000.0 / samplePeriodMs);
    // A tiny period gives a rate beyond int32, even infinity, and one above 2000 ms rounds to 0;
    // both count as no rate. 0.045 ms gives 22222.
    if (!(rate >= 1.0) || rate > std::numeric_limits<std::int32_t>::max())
        return 0;
    return static_cast<std::int32_t>(rate);
}

void TPlayImg::Interleave(IWaveImg* const* images, std::int32_t channels, std::int32_t start,
                          std::int32_t scans, std::int16_t* out)
{
    for (std::int32_t i = 0; i < channels; ++i)
        images[i]->ReadRaw(out + i, channels, start, scans);
}

bool TPlayImg::Play(IWaveImg* const* images, std::int32_t channels, std::int32_t end, std::int32_t start)
{
    if (Opened || channels < 1 || channels > 2 || images == nullptr)
        return false;
    for (std::int32_t i = 0; i < channels; ++i) {
        if (images[i] == nullptr)
            return false;
    }
    // A period of 0 has no rate to play at.
    const std::int32_t rate = RateOf(images[0]->GetSamplePeriod());
    if (rate == 0)
        return false;
    ChannelCount = channels;
    Next = start;
    End = end;
    for (std::int32_t i = 0; i < 2; ++i)
        Images[i].Reset(i < channels ? images[i] : nullptr);
    InUse = 0;
    SentFrames = 0;
    Failed = false;
    Queue.clear();
    Free.clear();
    // Filled downwards, so that back() hands out header 0 first.
    for (std::int32_t i = kMaxBuffers; i-- > 0;)
        Free.push_back(i);

    TPlaybackRequest request;
    request.Device = DeviceName;
    request.ConfigText = ConfigText;
    request.Channels = channels;
    request.RateHz = rate;
    if (!Device->Open(request)) {
        Images = {};
        Host.ShowMessage(kCannotOpenPlaybackText, kPlayCaption);
        return false;
    }
    Opened = true;
    Host.Watch(Device->Descriptors());
    Prime();
    return true;
}

std::int32_t TPlayImg::Available()
{
    // n is in scans: 4096 values are 4096 mono scans or 2048 stereo ones. Each image may lower it,
    // so the block ends where the shorter channel does.
    std::int32_t n = std::min(End - Next, kBufferValues / ChannelCount);
    for (std::int32_t i = 0; i < ChannelCount && n > 0; ++i) {
        IWaveImg& image = *Images[i];
        const std::int32_t target = Next + n;
        if (image.GetFilled() < target)
            image.Fill(target - image.GetFilled());
        n = std::min(n, image.GetFilled() - Next);
    }
    return std::max(n, 0);
}

void TPlayImg::Fill(THeader& header, std::int32_t scans)
{
    header.Data.resize(static_cast<std::size_t>(scans) * ChannelCount);
    IWaveImg* images[2] = {Images[0].Get(), Images[1].Get()};
    Interleave(images, ChannelCount, Next, scans, header.Data.data());
    header.Frames = scans;
    header.Sent = 0;
    Next += scans;
}

bool TPlayImg::QueueOne()
{
    if (!Opened || Free.empty())
        return false;
    const std::int32_t scans = Available();
    if (scans == 0)
        return false;
    const std::int32_t index = Free.back();
    Free.pop_back();
    ++InUse;
    Fill(Headers[index], scans);
    Queue.push_back(index);
    Send();
    return true;
}

void TPlayImg::Send()
{
    for (const std::int32_t index : Queue) {
        THeader& header = Headers[index];
        if (header.Sent == header.Frames)
            continue;
        // The device may take only part: with 1000 of 4096 frames taken, Sent is 1000 and the next
        // Send continues from there.
        const std::int32_t taken =
            Device->Write(header.Data.data() + static_cast<std::size_t>(header.Sent) * ChannelCount,
                          header.Frames - header.Sent);
        if (taken < 0) {
            // A failed device gives nothing back: end as a stop does.
            Failed = true;
            return;
        }
        header.Sent += taken;
        SentFrames += taken;
        if (header.Sent < header.Frames)
            return; // full: the rest keeps its order
        // Cumulative, so it compares directly with Played(): mono buffers of 4096 frames end at
        // 4096, then 8192.
        header.EndFrame = SentFrames;
    }
}

void TPlayImg::Prime()
{
    while (InUse < kPrimeBuffers && QueueOne()) {
    }
    // Having no data to play also ends here: Finished then runs without Started, and Play still
    // returns true.
    if (InUse == 0 || Failed) {
        StopPlaying();
        return;
    }
    Started(ChannelCount);
    // An override of Started can stop playback, so Opened is looked at again before the device
    // starts.
    if (Opened && !Device->Start())
        StopPlaying();
}

void TPlayImg::Service()
{
    if (!Opened)
        return;
    Send();
    const std::int64_t played = Device->Played();
    while (!Failed && !Queue.empty()) {
        const std::int32_t index = Queue.front();
        THeader& header = Headers[index];
        // A header refilled below goes to the back with Sent 0, so the loop stops there at the
        // latest.
        if (header.Sent < header.Frames || header.EndFrame > played)
            break;
        Queue.pop_front();
        const std::int32_t scans = Available();
        if (scans > 0) {
            Fill(header, scans);
            Queue.push_back(index);
        } else {
            // Service does not queue a freed buffer again; only QueueOne does.
            Free.push_back(index);
            --InUse;
        }
    }
    Send();
    if (Failed || InUse == 0)
        StopPlaying();
}

void TPlayImg::StopPlaying()
{
    if (!Opened)
        return;
    // Nothing more is queued and every buffer comes back at once: the device drops what it
    // holds, so playback finishes here without waiting for any message.
    End = Next;
    Device->Drop();
    Queue.clear();
    InUse = 0;
    Host.Unwatch();
    Device->Close();
    // Cleared before Finished, so that a stop from there returns at once and a new Play is
    // accepted.
    Opened = false;
    Images = {};
    Finished();
}

std::int64_t TPlayImg::PlayedScans()
{
    return Opened ? Device->Played() : 0;
}

} // namespace vk27
