#include "platform/alsa/AlsaPcmInput.h"

#include "platform/alsa/AlsaConfig.h"

#include <alsa/asoundlib.h>
#include <atomic>
#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

namespace vk27 {

namespace {

/// How long one wait for the device may last before it looks again, ms: a device that stalls
/// is noticed, and the stop eventfd ends a wait at once anyway.
constexpr int kWaitMs = 500;

class TAlsaPcmInput final : public IPcmInput {
public:
    ~TAlsaPcmInput() override { Close(); }

    bool Open(const TPcmRequest& request) override;
    bool Start() override;
    std::int32_t Read(std::int16_t* buffer, std::int32_t frames) override;
    void Interrupt() override;
    void Drain() override;
    std::int64_t Xruns() const override { return XrunCount.load(); }
    void Close() override;

private:
    bool Configure(const TPcmRequest& request);
    /// Waits for the device or the stop; false when stopped or failed.
    bool Wait();
    /// After an overrun: prepares and restarts the stream; false when that fails.
    bool Recover(int error);

    snd_pcm_t* Pcm = nullptr;
    snd_config_t* Config = nullptr;
    int StopFd = -1;
    std::int32_t Channels = 1;
    std::vector<pollfd> Fds;
    std::atomic<std::int64_t> XrunCount{0};
    std::atomic<bool> Stopped{false};
    bool Drained = false;
};

bool TAlsaPcmInput::Open(const TPcmRequest& request)
{
    Close();
    if (request.Channels < 1 || request.RateHz < 1 || request.PeriodFrames < 1)
        return false;
    Channels = request.Channels;
    if (!OpenAlsaPcm(Pcm, Config, request.Device, request.ConfigText, SND_PCM_STREAM_CAPTURE))
        return false;
    StopFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (StopFd < 0 || !Configure(request)) {
        Close();
        return false;
    }
    const int count = snd_pcm_poll_descriptors_count(Pcm);
    if (count < 0) {
        Close();
        return false;
    }
    Fds.assign(static_cast<std::size_t>(count) + 1, pollfd{});
    if (snd_pcm_poll_descriptors(Pcm, Fds.data(), static_cast<unsigned>(count)) < 0) {
        Close();
        return false;
    }
    Fds.back() = {StopFd, POLLIN, 0};
    return true;
}

bool TAlsaPcmInput::Configure(const TPcmRequest& request)
{
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    if (snd_pcm_hw_params_any(Pcm, hw) < 0 ||
        snd_pcm_hw_params_set_access(Pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
        snd_pcm_hw_params_set_format(Pcm, hw, SND_PCM_FORMAT_S16) < 0 ||
        snd_pcm_hw_params_set_channels(Pcm, hw, static_cast<unsigned>(request.Channels)) < 0)
        return false;
    // The rate must be the preset's exactly: a device that would record at another rate gives
    // channels whose sample period is wrong.
    unsigned rate = static_cast<unsigned>(request.RateHz);
    int dir = 0;
    if (snd_pcm_hw_params_set_rate_near(Pcm, hw, &rate, &dir) < 0 ||
        rate != static_cast<unsigned>(request.RateHz) || dir != 0)
        return false;
    snd_pcm_uframes_t period = static_cast<snd_pcm_uframes_t>(request.PeriodFrames);
    snd_pcm_uframes_t buffer = period * static_cast<snd_pcm_uframes_t>(std::max(request.Periods, 2));
    if (snd_pcm_hw_params_set_period_size_near(Pcm, hw, &period, &dir) < 0 ||
        snd_pcm_hw_params_set_buffer_size_near(Pcm, hw, &buffer) < 0 || snd_pcm_hw_params(Pcm, hw) < 0)
        return false;
    return snd_pcm_prepare(Pcm) >= 0;
}

bool TAlsaPcmInput::Start()
{
    if (Pcm == nullptr)
        return false;
    Stopped = false;
    Drained = false;
    const int started = snd_pcm_start(Pcm);
    return started >= 0;
}

bool TAlsaPcmInput::Wait()
{
    for (;;) {
        if (Stopped.load())
            return false;
        const int ready = poll(Fds.data(), static_cast<nfds_t>(Fds.size()), kWaitMs);
        if (ready < 0 && errno != EINTR)
            return false;
        if (Fds.back().revents != 0 || Stopped.load())
            return false;
        if (ready <= 0)
            continue;
        unsigned short events = 0;
        if (snd_pcm_poll_descriptors_revents(Pcm, Fds.data(), static_cast<unsigned>(Fds.size() - 1),
                                             &events) < 0)
            return false;
        if ((events & (POLLERR | POLLIN)) != 0)
            return true;
    }
}

bool TAlsaPcmInput::Recover(int error)
{
    if (error != -EPIPE && error != -ESTRPIPE)
        return false;
    ++XrunCount;
    return snd_pcm_recover(Pcm, error, 1) >= 0 && snd_pcm_start(Pcm) >= 0;
}

std::int32_t TAlsaPcmInput::Read(std::int16_t* buffer, std::int32_t frames)
{
    if (Pcm == nullptr || buffer == nullptr || frames < 0)
        return -1;
    std::int32_t got = 0;
    while (got < frames) {
        const snd_pcm_sframes_t n = snd_pcm_readi(Pcm, buffer + static_cast<std::int64_t>(got) * Channels,
                                                  static_cast<snd_pcm_uframes_t>(frames - got));
        if (n > 0) {
            got += static_cast<std::int32_t>(n);
            continue;
        }
        if (n == -EAGAIN || n == 0) {
            // After a drain the device gives what it still holds and then nothing.
            if (Drained || !Wait())
                return got;
            continue;
        }
        if (Drained)
            return got;
        if (!Recover(static_cast<int>(n)))
            return got > 0 ? got : -1;
    }
    return got;
}

void TAlsaPcmInput::Interrupt()
{
    Stopped = true;
    if (StopFd >= 0) {
        const std::uint64_t one = 1;
        // The eventfd's counter stays set: every later wait ends at once.
        [[maybe_unused]] const ssize_t written = write(StopFd, &one, sizeof one);
    }
}

void TAlsaPcmInput::Drain()
{
    if (Pcm == nullptr)
        return;
    Drained = true;
    // Capture drain stops the stream and keeps the frames it holds readable.
    snd_pcm_nonblock(Pcm, 0);
    snd_pcm_drain(Pcm);
    snd_pcm_nonblock(Pcm, 1);
}

void TAlsaPcmInput::Close()
{
    CloseAlsaPcm(Pcm, Config);
    if (StopFd >= 0) {
        close(StopFd);
        StopFd = -1;
    }
    Fds.clear();
}

} // namespace

std::unique_ptr<IPcmInput> MakeAlsaPcmInput()
{
    QuietAlsaErrors();
    return std::make_unique<TAlsaPcmInput>();
}

} // namespace vk27
