// The message loop, modal loops, the one accelerator route, and waiting for a program.
#pragma once

#include "platform/Process.h"
#include "platform/WindowTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vk27 {

/// Key (VK_... or an upper-case letter or digit) with modifiers (kKeyShift, kKeyControl,
/// kKeyAlt, exactly) gives WM_COMMAND(Command) with kFromAccelerator in the high word.
struct TAccel {
    std::uint32_t Key = 0;
    std::uint32_t Modifiers = 0;
    std::int32_t Command = 0;
};

using TAccelTable = std::vector<TAccel>;

/// Runs until the modal result is set (answers it) or a quit message is taken (answers its
/// code). The program's main loop.
std::int32_t MessageLoop();

/// Shows dialog, disables owner (inside another modal dialog: that dialog, not the owner given)
/// and runs MessageLoop; then enables and activates the owner, hides the dialog and answers the
/// modal result (0 when a quit message ended the loop; the quit is consumed).
std::int32_t ModalLoop(TWndHandle owner, TWndHandle dialog);

/// Ends the innermost modal loop with code.
void EndModal(std::int32_t code);

/// A dialog's window is being destroyed: a modal loop that runs for it ends with 2 (at once when
/// it is the innermost, else as soon as the loops above it have ended).
void DialogDestroyed(TWndHandle dialog);

/// Any thread: the loop that takes it ends with code.
void PostQuitMessage(std::int32_t code);

/// The program's main window: when it is destroyed the program ends, also from inside a modal
/// loop (each modal loop then ends with 0 and the main loop with code).
void SetMainWindow(TWndHandle window, std::int32_t exitCode = 0);
TWndHandle GetMainWindow();

/// The one accelerator route; the last installation wins; (none, null) removes it. The table is
/// copied.
void InstallAccelerators(TWndHandle window, const TAccelTable* table);

/// The object that hands the accelerator route to windows made elsewhere.
class TLoadAccel {
public:
    void InstallAccelerators(TWndHandle window, const TAccelTable* table)
    {
        vk27::InstallAccelerators(window, table);
    }
};

/// What the loop does with a key before the focused control sees it: the accelerator route, then
/// the focused control's own keys (see SetFocusKeyHandler), then dialog navigation of the current
/// dialog (Return: its default button id 1; Escape: id 2). True when the key was used.
bool TranslateKey(TWndHandle topLevel, std::uint32_t key, std::uint32_t modifiers);

/// Keys that a control takes while another window has the focus (an up-down steps on the arrow
/// keys pressed in its buddy): answers true when it used the key. One handler; null removes it.
using TFocusKeyHandler = bool (*)(TWndHandle focus, std::uint32_t key);
void SetFocusKeyHandler(TFocusKeyHandler handler);

/// The dialog of the innermost modal loop, none outside.
TWndHandle CurrentDialog();

/// Shows a small waiting window owned by owner, disables owner and handles messages until the
/// process ends; then enables owner.
void WaitForProcess(TWndHandle owner, IProcess& process);

struct TCommandLine {
    std::string Program;
    std::vector<std::string> Arguments;
};

/// The editor for a text file: $VISUAL, else $EDITOR (each split on blanks: "code -w"), else
/// xdg-open; the file name is always the last argument, whole. Null or blank variables are skipped.
TCommandLine EditorCommand(const char* visual, const char* editor, const std::string& fileName);

/// Starts the editor of EditorCommand (from the environment) and waits for it; false when it
/// could not be started.
bool ViewTextFile(TWndHandle owner, const std::string& fileName);

} // namespace vk27
