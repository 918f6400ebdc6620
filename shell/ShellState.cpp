/*
 * Sets the shell's starting directories and default names, and words the main window's caption.
 */
#include "shell/ShellState.h"

#include "text/PathName.h"
#include "text/StrDef.h"

namespace vk27 {

void InitShellState(TShellState& state, const std::string& startDir)
{
    std::string dir = startDir;
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    // Everything is reset before the paths are filled in. The start directory was copied to dir
    // first, so startDir may even refer to a string inside state. For "/home/u" SaveName becomes
    // "/home/u/VK27".
    state = TShellState{};
    state.WaveDir = dir;
    state.SaveName = dir + "VK27";
    state.ExportName = state.SaveName;
    state.BaseDir = dir;
    state.DataDir = dir + "data/";
    state.SessionDir = state.DataDir;
    state.PlotPresets.Reset(New<TStrInList>());
    state.ViewPresets.Reset(New<TStrInList>());
}

std::string MainWindowCaption(const std::string& presetListName, const std::string& waveName)
{
    if (!waveName.empty())
        return StemOf(waveName) + ": " + (presetListName.empty() ? std::string("VK27") : presetListName);
    if (presetListName.empty())
        return "VK27 -- Time-frequency analysis";
    return "VK27 -- " + presetListName;
}

} // namespace vk27
