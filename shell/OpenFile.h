// The one way a named file is opened: OpenFile decides what the file is, in a fixed order, and
// hands it to the part that owns that kind; the preset-list interpreter is part of it.
#pragma once

#include "shell/ShellState.h"
#include "wave/COMDef.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vk27 {

class IStrIn;

enum class TMessageButtons { Ok, OkCancel };

/// What the dispatch asks of the main window. Each step answers whether it took the file; a
/// step whose owner is not built yet declines.
class EOpenHost {
public:
    /// Replaces the shown waves by the file (a wave of any format or a synthesis script).
    virtual bool OpenWave(const std::string& name) = 0;
    /// A file whose first line is VK27WaveList: the list is loaded and its first entry opened.
    virtual bool OpenWaveList(const std::string& name) = 0;
    /// Appends the file's channels to the shown ones.
    virtual bool AddWave(const std::string& name) = 0;
    /// A stand-alone wave header: it becomes the template for raw files.
    virtual bool OpenHeader(const std::string& name) = 0;
    /// A reader over the body of the file when its first line is VK27PresetList; none otherwise.
    virtual TRef<IStrIn> LoadPresetList(const std::string& name) = 0;
    /// Steps after a preset list was read: the view presets of the plot window are reset, the
    /// first plot preset (if any) laid out, the View menu rebuilt, the caption refreshed.
    virtual void PresetListApplied() = 0;
    /// A task or flash list taken by the prompt window, which then starts a new session.
    virtual bool OpenTaskList(const std::string& name) = 0;
    /// End of a preset list with ShowWindowMaximized (not in view mode).
    virtual void ShowMaximized() = 0;
    /// End of a preset list with NewSession (not in view mode): post the New session command.
    virtual void PostNewSession() = 0;
    /// A message box owned by no window; the answer is not used.
    virtual void Message(const std::string& text, const std::string& caption, TMessageButtons buttons) = 0;

protected:
    ~EOpenHost() = default;
};

inline constexpr const char* kPresetListSignature = "VK27PresetList";

/// Preset lists naming each other through `open_fname=` are followed this deep at most.
inline constexpr std::size_t kMaxPresetListDepth = 8;

/// The open dispatch over the shell's state.
class TOpenDispatch {
public:
    TOpenDispatch(TShellState& state, EOpenHost& host) : State(state), Host(host) {}

    /// Tries, in order, until one step takes the file: OpenWave (unless append), OpenWaveList,
    /// AddWave (if append), OpenHeader, a preset list, a task or flash list. When none does and
    /// interactive is set, "Not a sound file" (the file exists) or "File not found" is shown.
    /// Answers whether a step took the file.
    bool OpenFile(const std::string& name, bool append, bool interactive);

    /// Interprets a preset list's lines into the state. fileToOpen receives the file named by the
    /// last `open_fname=` that is not itself a preset list. A list already being read (the list
    /// itself or one that names it back) is not read again, and nesting stops at
    /// kMaxPresetListDepth.
    void ProcessPresetList(IStrIn& reader, const std::string& listName, std::string& fileToOpen);

private:
    bool OpenPresetList(const std::string& name, bool interactive);
    void InterpretLines(IStrIn& reader, const std::string& listName, std::string& fileToOpen);
    bool InProgress(const std::string& identity) const;

    TShellState& State;
    EOpenHost& Host;
    /// Identities (canonical paths) of the preset lists being read, outermost first.
    std::vector<std::string> ListsInProgress;
};

/// The identity under which a preset list is recognised when it is named again: its canonical
/// path when it exists, else the absolute form of the name.
[[nodiscard]] std::string PresetListIdentity(const std::string& name);

/// The caption of the box that reports a file no opener took: "Not a sound file" when the file
/// exists, "File not found" when it does not.
[[nodiscard]] std::string OpenFailureCaption(const std::string& name);

/// A file name read from a stored file: '\' is taken as a directory separator as well.
[[nodiscard]] std::string StoredFileName(std::string_view name);

} // namespace vk27
