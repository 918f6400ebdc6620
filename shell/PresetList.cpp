// The preset-list interpreter of TOpenDispatch.
#include "shell/OpenFile.h"
#include "text/PathName.h"
#include "text/StrDef.h"

#include <cstring>

namespace vk27 {
namespace {

constexpr std::int32_t kLineLength = 256;

// The body of the section that starts at the reader's cursor; none when it cannot be cut, and
// then the reader is back where it was, so the body's lines are read as lines of the list.
TRef<IStrIn> CutSection(IStrIn& reader, const char* endLine)
{
    // Taken before ReadSection, which may move the cursor even when it yields nothing.
    const std::int32_t bodyStart = reader.GetPos();
    TRef<IStrIn> section = ReadSection(reader, endLine);
    if (!section)
        reader.SetPos(bodyStart);
    return section;
}

} // namespace

// Marks listName as in progress for as long as its lines are interpreted, so that an open_fname=
// line at any depth below can recognise it. InterpretLines calls back here for a nested list,
// which makes ListsInProgress a stack with the innermost list last.
void TOpenDispatch::ProcessPresetList(IStrIn& reader, const std::string& listName, std::string& fileToOpen)
{
    ListsInProgress.push_back(PresetListIdentity(listName));
    InterpretLines(reader, listName, fileToOpen);
    ListsInProgress.pop_back();
}

// Reads up to the first empty line and stores settings in State as they come, so a later prompt=
// replaces an earlier one and a nested list writes into the same State as its parent. The maximize
// and new-session requests wait in locals until the lines are done.
void TOpenDispatch::InterpretLines(IStrIn& reader, const std::string& listName, std::string& fileToOpen)
{
    // Local to one list: a nested list acts on its own requests when it ends, before the outer
    // list's remaining lines are read.
    bool maximize = false;
    bool newSession = false;
    char line[kLineLength];
    for (;;) {
        reader.ReadLine(line, kLineLength);
        if (line[0] == '\0')
            break;
        const char* rest = nullptr;
        if (std::strcmp(line, "ShowWindowMaximized") == 0) {
            maximize = true;
            continue;
        }
        if (std::strcmp(line, "NewSession") == 0) {
            newSession = true;
            continue;
        }
        if (std::strcmp(line, "ViewMode") == 0) {
            State.ViewMode = true;
            continue;
        }
        if (MatchKey(line, "prompt=", rest)) {
            State.DefaultPrompt = rest;
            continue;
        }
        if (MatchKey(line, "save_format=", rest)) {
            State.SaveFormat = rest;
            continue;
        }
        if (MatchKey(line, "open_fname=", rest)) {
            const std::string name = StoredFileName(rest);
            const std::string identity = PresetListIdentity(name);
            // A list that names itself, or one that names it back, is skipped outright: taking
            // it as a file to open would only open it again after this one ends.
            if (InProgress(identity))
                continue;
            // A null result means the name is not a preset list but a file to open; of several
            // such names the last one stays.
            TRef<IStrIn> nested = Host.LoadPresetList(name);
            if (!nested) {
                fileToOpen = name;
                continue;
            }
            // The list being read counts too, so a nested one is entered only while fewer than
            // kMaxPresetListDepth are in progress. At the limit it is dropped and fileToOpen keeps
            // its value.
            if (ListsInProgress.size() >= kMaxPresetListDepth)
                continue;
            // A file named earlier is forgotten here, even if the nested list names none itself.
            fileToOpen.clear();
            ProcessPresetList(*nested, name, fileToOpen);
            continue;
        }
        if (MatchKey(line, "preset:", rest)) {
            const std::string kind = rest;
            // The body is consumed even when no kind below matches, so its lines are not taken for
            // settings of the list.
            if (TRef<IStrIn> section = CutSection(reader, "end_preset")) {
                const char* name = nullptr;
                if (MatchKey(kind.c_str(), "plot=", name)) {
                    State.PlotPresets->Add(section.Get(), name);
                } else if (MatchKey(kind.c_str(), "view=", name)) {
                    State.ViewPresets->Add(section.Get(), name);
                } else if (kind == "view") {
                    State.ViewPresets->Add(section.Get(), "");
                } else if (kind == "cal") {
                    State.CalSection = section;
                    State.PresetListPath = FullPathOf(listName);
                } else if (kind == "filt") {
                    State.FiltSection = section;
                }
                continue;
            }
        }
        if (MatchKey(line, "module:", rest)) {
            const std::string argument = rest;
            if (TRef<IStrIn> section = CutSection(reader, "end_module")) {
                const char* fileName = nullptr;
                if (MatchKey(argument.c_str(), "filt_dlg=", fileName))
                    State.FilterModules.push_back({StoredFileName(fileName), section});
                continue;
            }
        }
        if (MatchKey(line, "F0Wnd", rest)) {
            if (TRef<IStrIn> section = CutSection(reader, "end_F0Wnd")) {
                State.F0Section = section;
                continue;
            }
        }
    }
    // ViewMode lives in State, so one set by a nested list suppresses both requests here as well.
    if (State.ViewMode)
        return;
    if (maximize)
        Host.ShowMaximized();
    if (newSession)
        Host.PostNewSession();
}

} // namespace vk27
