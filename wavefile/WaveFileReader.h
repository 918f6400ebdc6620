// The wave files as the multichannel set reaches them: opening, appending, header templates
// and the stand-alone header export.
#pragma once

#include "wave/MultiChPorts.h"
#include "wavefile/GetWave.h"

#include <string>

namespace vk27 {

class TWaveFileReader : public IWaveFileReader {
public:
    /// Reads through env (the program's files and templates by default).
    explicit TWaveFileReader(const TWaveReadEnv& env = DefaultWaveReadEnv()) : Env(env) {}

    std::int32_t OpenWaveByName(IMultiWaveObj* channels, const char* name) override;
    std::int32_t AddWaveByName(IMultiWaveObj* channels, const char* name) override;
    bool OpenHeader(const char* name) override;
    /// Saves the set's channels (SaveWaveChannels) with the recording facts of its preset.
    bool SaveWave(IMultiCh* set, const char* name, std::int32_t format) override;
    /// Why the last SaveWave failed, in a few words; empty after one that succeeded.
    const std::string& GetSaveFailure() const { return SaveFailure; }
    /// Writes the stand-alone header of channel 1 and the channels after it that share its
    /// resolution and sample period; whether the file now stands under name.
    bool ExportHeader(IMultiCh* set, const char* name) override;

private:
    TWaveReadEnv Env;
    std::string SaveFailure;
};

/// The form 2 group of channel 1 of the set and the channels after it with the same
/// resolution and sample period; no channels when the set has none.
[[nodiscard]] THeaderWriteGroup HeaderGroupOfSet(IMultiWaveObj& channels);

} // namespace vk27
