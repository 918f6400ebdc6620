// What the ALSA streams share: opening a PCM by name, under the system's configuration or under
// a configuration text laid over it, and keeping ALSA's own diagnostics quiet.
#pragma once

#include <alsa/asoundlib.h>
#include <string>

namespace vk27 {

/// Opens device for stream, nonblocking. With a configText the PCM is looked up in the system's
/// configuration with that text loaded on top (so that the text may define device), and config
/// receives that configuration, which the caller deletes after closing the PCM. False (nothing
/// to free) when the text cannot be read or the PCM cannot be opened.
bool OpenAlsaPcm(snd_pcm_t*& pcm, snd_config_t*& config, const std::string& device,
                 const std::string& configText, snd_pcm_stream_t stream);

/// Closes what OpenAlsaPcm opened (either may be nil) and clears both.
void CloseAlsaPcm(snd_pcm_t*& pcm, snd_config_t*& config);

/// From now on ALSA prints nothing of its own: a failure is reported by the call that failed.
void QuietAlsaErrors();

} // namespace vk27
