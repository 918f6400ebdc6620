// What the subcommands on the sound card share: the configuration text that --alsa-config
// names, which ALSA lays over the system's configuration so that it may define --device.
#pragma once

#include <string>

namespace vk27 {

/// Reads the whole of fileName into text; false when it cannot be read or holds more than 1 MiB.
[[nodiscard]] bool ReadAlsaConfigText(const std::string& fileName, std::string& text);

} // namespace vk27
