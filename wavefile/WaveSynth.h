// Wave synthesis scripts: a text file with the signature VK27WaveSynthesis that builds
// channels of the set from other files, copies and filters of its channels.
#pragma once

#include "wave/WaveDef.h"
#include "wavefile/GetWave.h"

#include <cstdint>
#include <string>

namespace vk27 {

inline constexpr const char* kSynthesisSignature = "VK27WaveSynthesis";
/// Scripts are short texts; a larger file is not read as one.
inline constexpr std::int64_t kMaxScriptBytes = 1 << 20;
/// Extra inputs a track module may be given.
inline constexpr std::int32_t kMaxExtraInputs = 32;

/// Runs the script name against the set: 0 when it is not a script, else kWaveStatusScript
/// with kWaveStatusRead and kWaveStatusNewSet as its lines read files. A `link_ext=` or
/// `add_ext=` whose file gives no channel, before any line has read channels, ends the
/// script; every other line that cannot be carried out is skipped.
std::int32_t RunSynthesisScript(IMultiWaveObj* channels, const std::string& name, bool append,
                                const TWaveReadEnv& env = DefaultWaveReadEnv());

} // namespace vk27
