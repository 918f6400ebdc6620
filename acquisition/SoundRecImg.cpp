#include "acquisition/SoundRecImg.h"

#include "acquisition/RecConvert.h"
#include "text/Numbers.h"

#include <algorithm>
#include <cmath>
#include <system_error>

namespace vk27 {

namespace {

/// Words a buffer may hold at most.
constexpr std::int32_t kMaxBufWords = 4096;
/// Milliseconds of data per buffer and channel.
constexpr double kBufferMs = 20.0;
/// Milliseconds the sound card's position runs ahead of what it has delivered.
constexpr double kLatencyMs = 90.0;
/// Device periods the capture stream may hold, as many buffers as are queued to a wave input.
constexpr std::int32_t kQueuedBuffers = 128;

std::int32_t RoundMs(double ms, double periodMs)
{
    if (!(periodMs > 0.0))
        return 0;
    const double r = std::nearbyint(ms / periodMs);
    return r > static_cast<double>(kMaxBufWords) ? kMaxBufWords : static_cast<std::int32_t>(r);
}

} // namespace

std::int32_t SoundBufWords(double periodMs, std::int32_t nScan)
{
    if (nScan < 1 || nScan > kMaxBufWords)
        return 0;
    const std::int64_t words = std::int64_t{RoundMs(kBufferMs, periodMs)} * nScan * nScan;
    if (words > kMaxBufWords)
        return nScan * (kMaxBufWords / nScan);
    // A period past 40 ms rounds to no frame: a buffer still holds one.
    return std::max<std::int32_t>(static_cast<std::int32_t>(words), nScan);
}

TmmRecImg::TmmRecImg(IRecHost& host, IMultiWaveObj* target, std::int32_t purpose, IRecPreset* preset,
                     ENotify* owner, std::unique_ptr<IPcmInput> device, const TSoundSettings& settings)
    : TRecImg(host, target, false, purpose, preset, owner, nullptr), Device(std::move(device)),
      Settings(settings)
{
    if (!Preset)
        return;
    Latency = RoundMs(kLatencyMs, Preset->SampleMs());
    BufWords = SoundBufWords(Period, NScan);
}

TmmRecImg::~TmmRecImg()
{
    // Freed recorders have joined already; this covers one dropped after a failed start.
    EndThread();
}

bool TmmRecImg::StartRecording()
{
    // Channel c is interleaved position c: a channel past the scan would read past each frame.
    if (!Preset || !Device || Total <= 0 || BufWords <= 0 || Preset->NChan() > NScan)
        return false;
    if (!OpenWaveIn() || !PrepareChannels())
        return false;
    Buffer.assign(static_cast<std::size_t>(BufWords), 0);
    PlayPrompt();
    if (!Device->Start()) {
        Host.ShowMessage(kCannotOpenAudioText);
        return false;
    }
    try {
        Thread = std::thread([this] { BufferThread(); });
    } catch (const std::system_error&) {
        return false;
    }
    StartDevice();
    return true;
}

bool TmmRecImg::OpenWaveIn()
{
    TPcmRequest request;
    request.Device = Settings.Device.empty() ? "default" : Settings.Device;
    request.ConfigText = Settings.ConfigText;
    request.Channels = NScan;
    request.RateHz = static_cast<std::int32_t>(std::nearbyint(1000.0 / Preset->SampleMs()));
    request.PeriodFrames = BufWords / NScan;
    request.Periods = kQueuedBuffers;
    if (request.RateHz <= 0 || !Device->Open(request)) {
        Host.ShowMessage(kCannotOpenAudioText);
        return false;
    }
    Opened = true;
    return true;
}

void TmmRecImg::BufferThread()
{
    const std::int32_t framesPerBuffer = BufWords / NScan;
    for (;;) {
        std::int32_t want = 0;
        {
            std::lock_guard<std::mutex> hold(Lock);
            want = std::min(framesPerBuffer, Total - Queued);
            if (want <= 0 || StopAsked.load())
                break;
            Queued += want;
        }
        // A capture past the end of a file plugin's data leaves the buffer as it was.
        std::fill(Buffer.begin(), Buffer.end(), std::int16_t{0});
        const std::int32_t got = Device->Read(Buffer.data(), want);
        if (got < 0) {
            DeviceFailed = true;
            break;
        }
        {
            std::lock_guard<std::mutex> hold(Lock);
            ProcessData(got);
        }
        if (StopAsked.load())
            break;
    }
    if (StopAsked.load() && !DeviceFailed.load())
        ReadResidue();
    Host.Post(kRecFreeCommand);
}

void TmmRecImg::ReadResidue()
{
    Device->Drain();
    const std::int32_t framesPerBuffer = BufWords / NScan;
    for (;;) {
        std::fill(Buffer.begin(), Buffer.end(), std::int16_t{0});
        const std::int32_t got = Device->Read(Buffer.data(), framesPerBuffer);
        if (got <= 0)
            return;
        std::lock_guard<std::mutex> hold(Lock);
        ProcessData(got);
    }
}

void TmmRecImg::ProcessData(std::int32_t frames)
{
    if (frames <= 0)
        return;
    const std::int32_t n = std::min(frames, Room(1));
    if (n <= 0)
        return;
    HalveCounts({Buffer.data(), static_cast<std::size_t>(n) * static_cast<std::size_t>(NScan)});
    for (std::int32_t c = 1; c <= ChannelCount; ++c)
        Append(c, Buffer.data() + (c - 1), NScan, n);
    Captured.fetch_add(n, std::memory_order_relaxed);
}

void TmmRecImg::StopRecording()
{
    {
        std::lock_guard<std::mutex> hold(Lock);
        Total = Queued;
        StopAsked = true;
    }
    if (Device)
        Device->Interrupt();
}

std::int64_t TmmRecImg::DevicePosition()
{
    return Captured.load(std::memory_order_relaxed) - Latency;
}

void TmmRecImg::EndThread()
{
    if (!Thread.joinable())
        return;
    StopAsked = true;
    if (Device)
        Device->Interrupt();
    Thread.join();
}

void TmmRecImg::FreeDevice()
{
    EndThread();
    if (Device && Opened) {
        Xruns = Device->Xruns();
        Device->Close();
        Opened = false;
    }
    if (DeviceFailed.load())
        Host.ShowMessage("Audio input failed: the recording ends here");
    if (const std::int64_t xruns = Xruns.load(); xruns > 0)
        Host.ShowMessage("Audio input overran " + FormatInt(xruns) + (xruns == 1 ? " time" : " times") +
                         ": samples were lost");
}

} // namespace vk27
