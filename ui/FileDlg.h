// The file-choice helpers every window uses: the Open and Save dialogs, the choice of a
// measurement data file and the checks made before a file is written. All go through the
// framework's prompter, so tests script the answers.
#pragma once

#include <cstdint>
#include <string>

namespace vk27 {

/// The Save dialogs' filter of the wave writer's formats, in its numbering (0..4).
inline constexpr const char* kWaveFormatFilter =
    "VK27 (*.wav);;Compressed (*.acc);;Windows/RIFF (*.wav);;TIMIT/SPHERE (*.wav);;No header (*.raw)";
inline constexpr std::int32_t kWaveFormatCount = 5;

/// The Open dialog owned by the active window, starting at name (placed in initialDirectory
/// when it has no directory of its own). filter: "Waves (*.wav)" entries separated by ";;".
/// defaultExtension (without dot) is added to a chosen name without extension. The current
/// directory is the same afterwards. On OK name becomes the chosen file and the result is true.
bool OpenFileDialog(std::string& name, const std::string& title, const std::string& filter,
                    const std::string& initialDirectory, const std::string& defaultExtension);

/// The Save dialog in the same way, without an initial directory, offering the filter at
/// filterIndex (0 the first) first; on OK filterIndex is the one chosen.
bool SaveFileDialog(std::string& name, const std::string& title, const std::string& filter,
                    std::int32_t& filterIndex, const std::string& defaultExtension);

/// A measurement data file: for an existing file asks whether to append, else whether to
/// overwrite (then the file is deleted). False when cancelled or when the file could not go.
bool ChooseMeasureFile(std::string& name);

/// False, after saying so, when fileName's directory does not exist.
bool CheckPathExists(const std::string& fileName, const std::string& caption);

/// Whether fileName may be written: its directory exists, the file (when it exists) and the
/// directory are writable for this process, and a file other than previousName that exists
/// may be overwritten (asked).
bool CheckWritable(const std::string& fileName, const std::string& previousName, const std::string& caption);

} // namespace vk27
