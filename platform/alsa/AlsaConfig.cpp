/*
 * Opens and closes PCM streams, each with an optional configuration tree of its own. LoadConfig
 * builds that tree, OpenAlsaPcm opens the stream from it and hands both pointers to the caller,
 * and CloseAlsaPcm later releases them, stream first.
 */
#include "platform/alsa/AlsaConfig.h"

#include <mutex>

namespace vk27 {

namespace {

/// The system's configuration with text loaded on top of it. Nil on a text ALSA cannot read.
snd_config_t* LoadConfig(const std::string& text)
{
    snd_config_t* top = nullptr;
    snd_config_t* system = nullptr;
    if (snd_config_update_ref(&system) >= 0 && system != nullptr) {
        // The tree from snd_config_update_ref is shared, so the text goes into a private copy that
        // can be changed and deleted on its own.
        const int copied = snd_config_copy(&top, system);
        snd_config_unref(system);
        if (copied < 0)
            top = nullptr;
    }
    // Without a copy of the system's configuration the text is loaded into an empty tree and has
    // to define the device by itself.
    if (top == nullptr && snd_config_top(&top) < 0)
        return nullptr;
    snd_input_t* input = nullptr;
    if (snd_input_buffer_open(&input, text.data(), static_cast<ssize_t>(text.size())) < 0) {
        snd_config_delete(top);
        return nullptr;
    }
    const int loaded = snd_config_load(top, input);
    snd_input_close(input);
    if (loaded < 0) {
        snd_config_delete(top);
        return nullptr;
    }
    return top;
}

void Quiet(const char*, int, const char*, int, const char*, ...) {}

} // namespace

bool OpenAlsaPcm(snd_pcm_t*& pcm, snd_config_t*& config, const std::string& device,
                 const std::string& configText, snd_pcm_stream_t stream)
{
    pcm = nullptr;
    config = nullptr;
    if (!configText.empty()) {
        config = LoadConfig(configText);
        if (config == nullptr)
            return false;
    }
    const int opened = config == nullptr
                           ? snd_pcm_open(&pcm, device.c_str(), stream, SND_PCM_NONBLOCK)
                           : snd_pcm_open_lconf(&pcm, device.c_str(), stream, SND_PCM_NONBLOCK, config);
    if (opened >= 0)
        return true;
    // Both outputs end null on failure, so a later CloseAlsaPcm does nothing.
    pcm = nullptr;
    if (config != nullptr)
        snd_config_delete(config);
    config = nullptr;
    return false;
}

void CloseAlsaPcm(snd_pcm_t*& pcm, snd_config_t*& config)
{
    if (pcm != nullptr) {
        snd_pcm_close(pcm);
        pcm = nullptr;
    }
    // The configuration goes after the PCM made from it.
    if (config != nullptr) {
        snd_config_delete(config);
        config = nullptr;
    }
}

void QuietAlsaErrors()
{
    // The handler is process-wide; call_once installs it a single time, however many streams are
    // made.
    static std::once_flag quiet;
    std::call_once(quiet, [] { snd_lib_error_set_handler(&Quiet); });
}

} // namespace vk27
