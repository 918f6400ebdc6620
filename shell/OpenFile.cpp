#include "shell/OpenFile.h"

#include "text/PathName.h"
#include "text/StrDef.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace vk27 {

bool TOpenDispatch::OpenFile(const std::string& name, bool append, bool interactive)
{
    if (!append && Host.OpenWave(name))
        return true;
    // Before AddWave: a wave list named while appending still replaces the shown waves.
    if (Host.OpenWaveList(name))
        return true;
    if (append && Host.AddWave(name))
        return true;
    if (Host.OpenHeader(name)) {
        if (interactive)
            Host.Message(name + " opened as header", "Open", TMessageButtons::Ok);
        return true;
    }
    if (OpenPresetList(name, interactive))
        return true;
    if (Host.OpenTaskList(name))
        return true;
    if (interactive)
        Host.Message(name, OpenFailureCaption(name), TMessageButtons::OkCancel);
    return false;
}

std::string OpenFailureCaption(const std::string& name)
{
    std::error_code error;
    return std::filesystem::exists(name, error) ? "Not a sound file" : "File not found";
}

bool TOpenDispatch::OpenPresetList(const std::string& name, bool interactive)
{
    TRef<IStrIn> reader = Host.LoadPresetList(name);
    if (!reader)
        return false;
    const std::string identity = PresetListIdentity(name);
    // Reached again while it is being read (a host step that opens files, or a file that became a
    // preset list between two looks at it): taking it as a list again could recurse without end.
    if (InProgress(identity) || ListsInProgress.size() >= kMaxPresetListDepth)
        return true;

    // presetListPath is left alone here: it names the list whose calibration is in force, and
    // only a list with a calibration section changes that (otherwise a later calibration would be
    // written into a list that never had one).
    State.ViewMode = false;
    State.PresetListName = StemOf(name);
    State.PlotPresets.Reset(New<TStrInList>());
    State.ViewPresets.Reset(New<TStrInList>());
    State.FiltSection.Reset();
    State.FilterModules.clear();
    if (interactive)
        Host.Message(name + " opened as preset list", "Open", TMessageButtons::Ok);

    ListsInProgress.push_back(identity);
    std::string fileToOpen;
    InterpretLines(*reader, name, fileToOpen);
    Host.PresetListApplied();
    if (!fileToOpen.empty())
        OpenFile(fileToOpen, false, false);
    ListsInProgress.pop_back();
    return true;
}

bool TOpenDispatch::InProgress(const std::string& identity) const
{
    return std::find(ListsInProgress.begin(), ListsInProgress.end(), identity) != ListsInProgress.end();
}

std::string PresetListIdentity(const std::string& name)
{
    std::error_code error;
    std::filesystem::path path = std::filesystem::weakly_canonical(name, error);
    if (error) {
        error.clear();
        path = std::filesystem::absolute(name, error);
        if (error)
            return name;
    }
    return path.string();
}

std::string StoredFileName(std::string_view name)
{
    std::string result(name);
    std::replace(result.begin(), result.end(), '\\', '/');
    return result;
}

} // namespace vk27
