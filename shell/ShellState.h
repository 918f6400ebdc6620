// What the shell keeps between opened files: directories and default names, the sections a
// preset list supplied, and the modes it set.
#pragma once

#include "wave/COMDef.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vk27 {

class IStrIn;
class TStrInList;

/// A `module:` section with a `filt_dlg=` argument: the module's file and its parameters.
struct TModuleSection {
    std::string FileName;
    TRef<IStrIn> Params;
};

/// The start-up and opening fields of the main window. The presets and the filter-module
/// library are built by their own code from the sections kept here: CalSection is what the
/// calibration preset loads, FiltSection what the filter preset loads, FilterModules what the
/// library loads, DefaultPrompt and SaveFormat what the recording preset takes. The main window
/// takes CalSection and SaveFormat once, after the list, and clears them.
struct TShellState {
    std::string WaveDir;    ///< directory of the current wave, with a trailing '/'
    std::string SaveName;   ///< default name for saving recordings
    std::string ExportName; ///< default name for Export wave
    std::int32_t ExportFormat = 0;
    TRef<IStrIn> F0Section; ///< body of the last F0Wnd section, settings of the pitch window
    TRef<IStrIn> CalSection;
    std::string DefaultPrompt; ///< from `prompt=`
    std::string SaveFormat;    ///< the word of `save_format=`
    TRef<TStrInList> PlotPresets;
    TRef<TStrInList> ViewPresets;
    std::vector<TModuleSection> FilterModules;
    TRef<IStrIn> FiltSection;
    std::string PresetListName; ///< base name of the last preset list opened
    std::string PresetListPath; ///< full path of the list that supplied the calibration
    std::string BaseDir;        ///< the start directory, with a trailing '/'
    std::string DataDir;        ///< BaseDir + "data/"
    std::string SessionDir;
    std::string SessionLog;
    bool LogPending = false;
    bool ViewMode = false; ///< recording is disabled
    std::int32_t CurrentView = 0;
};

/// The state at start in directory startDir (an absolute path, with or without a trailing '/').
void InitShellState(TShellState& state, const std::string& startDir);

/// The main window's caption: "VK27 -- Time-frequency analysis" with no preset list, "VK27 -- "
/// + the list's name after one; while a wave is shown (waveName not empty) the wave's file name
/// without extension, ": " and the list's name, or "VK27" when there is none.
[[nodiscard]] std::string MainWindowCaption(const std::string& presetListName, const std::string& waveName);

} // namespace vk27
