#include "platform/alsa/AlsaPlayback.h"

#include "platform/alsa/AlsaConfig.h"

#include <algorithm>
#include <cerrno>

namespace vk27 {

namespace {

/// Frames the device holds: about half a second at 32 kHz, so that the user-interface thread
/// may be busy for a while without a gap.
constexpr snd_pcm_uframes_t kBufferFrames = 16384;
constexpr snd_pcm_uframes_t kPeriodFrames = 1024;

class TAlsaPlayback final : public IAudioPlayback {
public:
    ~TAlsaPlayback() override { Close(); }

    bool Open(const TPlaybackRequest& request) override;
    std::int32_t Write(const std::int16_t* frames, std::int32_t count) override;
    bool Start() override;
    std::int64_t Played() override;
    void Drop() override;
    void Close() override;
    std::vector<pollfd> Descriptors() override;

private:
    /// Opens device and sets it up; exact refuses a rate the device would have to convert.
    bool OpenAs(const TPlaybackRequest& request, const std::string& device, bool exact);
    bool Configure(const TPlaybackRequest& request, bool exact);

    snd_pcm_t* Pcm = nullptr;
    snd_config_t* Config = nullptr;
    std::int32_t Channels = 1;
    std::int64_t Written = 0; ///< frames taken since Open
    bool Started = false;
};

bool TAlsaPlayback::Open(const TPlaybackRequest& request)
{
    Close();
    if (request.Channels < 1 || request.RateHz < 1)
        return false;
    Channels = request.Channels;
    // The device at the image's rate as it is; else through the plug layer, which converts the
    // rate (and anything else the device would not take).
    if (OpenAs(request, request.Device, true))
        return true;
    if (request.Device.find('"') != std::string::npos)
        return false;
    return OpenAs(request, "plug:\"" + request.Device + "\"", false);
}

bool TAlsaPlayback::OpenAs(const TPlaybackRequest& request, const std::string& device, bool exact)
{
    if (!OpenAlsaPcm(Pcm, Config, device, request.ConfigText, SND_PCM_STREAM_PLAYBACK))
        return false;
    if (Configure(request, exact))
        return true;
    CloseAlsaPcm(Pcm, Config);
    return false;
}

bool TAlsaPlayback::Configure(const TPlaybackRequest& request, bool exact)
{
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    if (snd_pcm_hw_params_any(Pcm, hw) < 0 ||
        snd_pcm_hw_params_set_rate_resample(Pcm, hw, exact ? 0 : 1) < 0 ||
        snd_pcm_hw_params_set_access(Pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
        snd_pcm_hw_params_set_format(Pcm, hw, SND_PCM_FORMAT_S16) < 0 ||
        snd_pcm_hw_params_set_channels(Pcm, hw, static_cast<unsigned>(request.Channels)) < 0 ||
        snd_pcm_hw_params_set_rate(Pcm, hw, static_cast<unsigned>(request.RateHz), 0) < 0)
        return false;
    snd_pcm_uframes_t buffer = kBufferFrames;
    snd_pcm_uframes_t period = kPeriodFrames;
    int dir = 0;
    if (snd_pcm_hw_params_set_buffer_size_near(Pcm, hw, &buffer) < 0 ||
        snd_pcm_hw_params_set_period_size_near(Pcm, hw, &period, &dir) < 0 || snd_pcm_hw_params(Pcm, hw) < 0)
        return false;
    // Output begins only with Start, however much has been written.
    snd_pcm_sw_params_t* sw = nullptr;
    snd_pcm_sw_params_alloca(&sw);
    snd_pcm_uframes_t boundary = 0;
    if (snd_pcm_sw_params_current(Pcm, sw) < 0 || snd_pcm_sw_params_get_boundary(sw, &boundary) < 0 ||
        snd_pcm_sw_params_set_start_threshold(Pcm, sw, boundary) < 0 ||
        snd_pcm_sw_params_set_avail_min(Pcm, sw, period) < 0 || snd_pcm_sw_params(Pcm, sw) < 0)
        return false;
    return snd_pcm_prepare(Pcm) >= 0;
}

std::int32_t TAlsaPlayback::Write(const std::int16_t* frames, std::int32_t count)
{
    if (Pcm == nullptr || frames == nullptr || count < 0)
        return -1;
    const auto frameCount = static_cast<snd_pcm_uframes_t>(count);
    snd_pcm_sframes_t n = snd_pcm_writei(Pcm, frames, frameCount);
    if (n == -EPIPE || n == -ESTRPIPE) {
        // The device ran dry, so everything before has been played: go on with these frames.
        if (snd_pcm_recover(Pcm, static_cast<int>(n), 1) < 0)
            return -1;
        n = snd_pcm_writei(Pcm, frames, frameCount);
        if (n > 0 && Started && snd_pcm_start(Pcm) < 0)
            return -1;
    }
    if (n == -EAGAIN)
        return 0;
    if (n < 0)
        return -1;
    Written += n;
    return static_cast<std::int32_t>(n);
}

bool TAlsaPlayback::Start()
{
    if (Pcm == nullptr)
        return false;
    Started = true;
    return snd_pcm_start(Pcm) >= 0;
}

std::int64_t TAlsaPlayback::Played()
{
    if (Pcm == nullptr)
        return Written;
    if (snd_pcm_state(Pcm) == SND_PCM_STATE_XRUN)
        return Written; // ran dry: everything has been played
    snd_pcm_sframes_t delay = 0;
    if (snd_pcm_delay(Pcm, &delay) < 0)
        return Written;
    return Written - std::clamp<std::int64_t>(delay, 0, Written);
}

void TAlsaPlayback::Drop()
{
    if (Pcm != nullptr)
        snd_pcm_drop(Pcm);
    Started = false;
}

std::vector<pollfd> TAlsaPlayback::Descriptors()
{
    if (Pcm == nullptr)
        return {};
    const int count = snd_pcm_poll_descriptors_count(Pcm);
    if (count <= 0)
        return {};
    std::vector<pollfd> fds(static_cast<std::size_t>(count));
    if (snd_pcm_poll_descriptors(Pcm, fds.data(), static_cast<unsigned>(count)) < 0)
        return {};
    return fds;
}

void TAlsaPlayback::Close()
{
    CloseAlsaPcm(Pcm, Config);
    Written = 0;
    Started = false;
}

} // namespace

std::unique_ptr<IAudioPlayback> MakeAlsaPlayback()
{
    QuietAlsaErrors();
    return std::make_unique<TAlsaPlayback>();
}

} // namespace vk27
