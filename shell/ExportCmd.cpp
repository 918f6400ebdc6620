// Export wave and Export header of the main window: the shown channels, or their header, in a
// file the user names.
#include "shell/MWndVK27.h"
#include "text/PathName.h"
#include "ui/FileDlg.h"
#include "wavefile/WFileOut.h"

#include <filesystem>

namespace vk27 {
namespace {

bool FileExists(const std::string& name)
{
    std::error_code error;
    return std::filesystem::exists(name, error);
}

/// "Overwrite name?" with Cancel the default; true when the file may be replaced.
bool MayOverwrite(const std::string& name)
{
    return !FileExists(name) || TaskMessage("Overwrite " + name + "?", "Save",
                                            MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) == IDOK;
}

} // namespace

std::string ExportTitle(std::int32_t cursor1, std::int32_t cursor2, std::int32_t viewFirst,
                        std::int32_t viewLast)
{
    const bool fromStart = cursor1 <= viewFirst;
    const bool toEnd = cursor2 >= viewLast;
    if (fromStart && toEnd)
        return "Export waveform";
    if (fromStart)
        return "Export waveform from beginning of buffer to final cursor";
    if (toEnd)
        return "Export waveform from initial cursor to end of buffer";
    return "Export waveform for cursor-selected interval";
}

void TMWndVK27::CommandExportWave()
{
    if (!IsWaveShown())
        return;
    const bool listOpen = IsWaveListOpen();
    std::string name = State.ExportName;
    // A wave from a list is offered under its own name in the export folder.
    if (listOpen)
        name = DirectoryOf(State.ExportName) + StemOf(ShownWave);
    std::int32_t format =
        State.ExportFormat >= 0 && State.ExportFormat < kWaveFormatCount ? State.ExportFormat : 0;
    const std::string title = ExportTitle(GetCursor1(), GetCursor2(), GetViewFirst(), GetViewLast());
    if (!SaveFileDialog(name, title, kWaveFormatFilter, format, "wav"))
        return;
    if (format < 0 || format >= kWaveFormatCount)
        format = 0;
    name = WithExtension(name, FormatExtension(format));
    if (!MayOverwrite(name))
        return;
    const bool whole = GetCursor1() <= GetViewFirst() && GetCursor2() >= GetViewLast();
    SetCursorShape(3);
    const bool written = GetMultiCh().SaveWave(name.c_str(), format);
    SetCursorShape(0);
    if (!written) {
        TaskMessage("Unable to write " + name + ": " + FileReader->GetSaveFailure(), "Save", MB_OK);
        return;
    }
    State.ExportFormat = format;
    State.ExportName = name;
    if (!whole || listOpen)
        return;
    // The whole wave now stands in the new file: the channels and the window name it.
    for (std::int32_t i = 1; i <= ChannelCount(); ++i)
        if (TWaveObj* channel = GetChannel(i))
            channel->SetFileName(name.c_str());
    ShownWave = name;
    if (const std::string dir = DirectoryOf(FullPathOf(name)); !dir.empty())
        State.WaveDir = dir;
    RefreshCaption();
}

void TMWndVK27::CommandExportHeader()
{
    if (!IsWaveShown())
        return;
    const std::string& base = IsMenuItemGrayed(cmd::kExportWave) ? State.ExportName : State.SaveName;
    std::string name = DirectoryOf(base) + "raw.hdr";
    std::int32_t filterIndex = 0;
    if (!SaveFileDialog(name, "Export waveform file header", "ASCII waveform header (*.hdr)", filterIndex,
                        "hdr"))
        return;
    if (!MayOverwrite(name))
        return;
    if (!GetMultiCh().ExportHeader(name.c_str()))
        TaskMessage("Unable to write " + name, "Save", MB_OK);
}

} // namespace vk27
