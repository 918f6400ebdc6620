#include "ui/framework/MsgLoop.h"

#include "ui/framework/DlgCtl.h"
#include "ui/framework/GenClss.h"
#include "ui/framework/GenDef.h"

#include <cstdlib>

namespace vk27 {

namespace {

// The loop globals: user-interface thread only.
TWndHandle gCurrentDialog;
std::int32_t gModalResult = 0;
bool gAccelInstalled = false;
TWndHandle gAccelWindow;
TAccelTable gAccelTable;
TFocusKeyHandler gFocusKeyHandler = nullptr;
TWndHandle gMainWindow;
std::int32_t gMainExitCode = 0;
bool gMainGone = false;

// The dialogs of the running modal loops, innermost last; Gone: its window was destroyed while
// a loop above it ran.
struct TModalLevel {
    TWndHandle Dialog;
    bool Gone = false;
};
std::vector<TModalLevel> gModalLevels;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::vector<std::string> SplitOnBlanks(const char* text)
{
    std::vector<std::string> words;
    if (text == nullptr)
        return words;
    std::string word;
    for (const char* p = text; *p != '\0'; ++p) {
        if (!IsBlank(*p)) {
            word += *p;
            continue;
        }
        if (!word.empty())
            words.push_back(std::move(word));
        word.clear();
    }
    if (!word.empty())
        words.push_back(std::move(word));
    return words;
}

} // namespace

void NoteWindowDestroyed(TWndHandle window)
{
    if (gMainGone || gMainWindow.IsNone() || !(window == gMainWindow))
        return;
    gMainGone = true;
    // Every loop that is running ends: a modal loop that takes this quit posts it again
    // (ModalLoop), so that the main loop ends as well.
    if (IWindowAdapter* adapter = WindowAdapter())
        adapter->PostQuitMessage(gMainExitCode);
}

std::int32_t MessageLoop()
{
    IWindowAdapter* adapter = WindowAdapter();
    if (adapter == nullptr)
        return 0;
    while (gModalResult == 0) {
        const TLoopExit exit = adapter->RunLoop();
        if (exit.Quit)
            return exit.Code;
    }
    return gModalResult;
}

std::int32_t ModalLoop(TWndHandle owner, TWndHandle dialog)
{
    IWindowAdapter* adapter = WindowAdapter();
    // Nobody could end a loop for a dialog that does not exist.
    if (adapter == nullptr || !adapter->IsWindow(dialog))
        return 0;
    const TWndHandle saved = gCurrentDialog;
    gCurrentDialog = dialog;
    // A nested dialog disables the dialog under it, not the owner it was given.
    if (!saved.IsNone())
        owner = saved;
    gModalLevels.push_back({dialog, false});
    adapter->ShowWindow(dialog, true);
    adapter->SetActiveWindow(dialog);
    if (!owner.IsNone())
        adapter->EnableWindow(owner, false);
    MessageLoop();
    // Zero: a quit message ended the loop (and was taken).
    const bool quitTaken = gModalResult == 0;
    if (!owner.IsNone()) {
        adapter->EnableWindow(owner, true);
        adapter->SetActiveWindow(owner);
    }
    adapter->ShowWindow(dialog, false);
    const std::int32_t result = gModalResult;
    gCurrentDialog = saved;
    gModalResult = 0;
    gModalLevels.pop_back();
    if (gMainGone && quitTaken)
        adapter->PostQuitMessage(gMainExitCode);
    // The dialog under this one went meanwhile: its loop ends now.
    else if (!gModalLevels.empty() && gModalLevels.back().Gone)
        EndModal(IDCANCEL);
    return result;
}

void EndModal(std::int32_t code)
{
    gModalResult = code;
    if (IWindowAdapter* adapter = WindowAdapter())
        adapter->ExitLoop();
}

void DialogDestroyed(TWndHandle dialog)
{
    for (std::size_t i = 0; i < gModalLevels.size(); ++i) {
        if (!(gModalLevels[i].Dialog == dialog))
            continue;
        if (i + 1 == gModalLevels.size())
            EndModal(IDCANCEL);
        else
            gModalLevels[i].Gone = true;
    }
}

void PostQuitMessage(std::int32_t code)
{
    if (IWindowAdapter* adapter = WindowAdapter())
        adapter->PostQuitMessage(code);
}

void SetMainWindow(TWndHandle window, std::int32_t exitCode)
{
    gMainWindow = window;
    gMainExitCode = exitCode;
    gMainGone = false;
}

TWndHandle GetMainWindow()
{
    return gMainWindow;
}

void InstallAccelerators(TWndHandle window, const TAccelTable* table)
{
    gAccelInstalled = !window.IsNone() && table != nullptr;
    gAccelWindow = gAccelInstalled ? window : TWndHandle{};
    if (gAccelInstalled)
        gAccelTable = *table;
    else
        gAccelTable.clear();
}

TWndHandle CurrentDialog()
{
    return gCurrentDialog;
}

bool TranslateKey(TWndHandle topLevel, std::uint32_t key, std::uint32_t modifiers)
{
    IWindowAdapter* adapter = WindowAdapter();
    if (adapter == nullptr)
        return false;
    if (gAccelInstalled && adapter->IsWindow(gAccelWindow)) {
        // Copied: the command may install another table.
        const TWndHandle window = gAccelWindow;
        for (const TAccel& accel : gAccelTable) {
            if (accel.Key != key || accel.Modifiers != modifiers)
                continue;
            const std::int32_t command = accel.Command;
            // A grayed menu item takes its key but does not run.
            const TMenuHandle menu = adapter->GetMenu(window);
            if (!menu.IsNone() && adapter->IsMenuItemGrayed(menu, command))
                return true;
            adapter->SendMessage(window, WM_COMMAND,
                                 MakeWParam(static_cast<std::uint32_t>(command), kFromAccelerator), 0);
            return true;
        }
    }
    if (modifiers != 0)
        return false;
    if (gFocusKeyHandler != nullptr && gFocusKeyHandler(adapter->GetFocus(), key))
        return true;
    if (gCurrentDialog.IsNone() || !(topLevel == gCurrentDialog))
        return false;
    if (key == VK_RETURN) {
        const TWndHandle ok = adapter->GetDlgItem(gCurrentDialog, IDOK);
        if (ok.IsNone() || !adapter->IsWindowEnabled(ok))
            return false;
        adapter->SendMessage(gCurrentDialog, WM_COMMAND, MakeWParam(IDOK, BN_CLICKED), ok.Pack());
        return true;
    }
    if (key == VK_ESCAPE) {
        const TWndHandle cancel = adapter->GetDlgItem(gCurrentDialog, IDCANCEL);
        adapter->SendMessage(gCurrentDialog, WM_COMMAND, MakeWParam(IDCANCEL, BN_CLICKED), cancel.Pack());
        return true;
    }
    return false;
}

void SetFocusKeyHandler(TFocusKeyHandler handler)
{
    gFocusKeyHandler = handler;
}

void WaitForProcess(TWndHandle owner, IProcess& process)
{
    IWindowAdapter* adapter = WindowAdapter();
    if (adapter == nullptr)
        return;
    TRef<TGenWnd> waiting(New<TGenWnd>());
    // Small and plain: it only shows that the program waits, and keeps the owner's place.
    if (waiting->Create("", WS_POPUP | WS_DLGFRAME | WS_MINIMIZEBOX | WS_CLIPSIBLINGS | WS_VISIBLE, 0, 0, 240,
                        40, owner))
        CreateLabel("Waiting for the program to end", 10, 12, 220, 18, waiting->GetHandle());
    if (!owner.IsNone())
        adapter->EnableWindow(owner, false);
    adapter->WaitForProcess(process);
    if (!owner.IsNone())
        adapter->EnableWindow(owner, true);
    waiting->Free();
}

TCommandLine EditorCommand(const char* visual, const char* editor, const std::string& fileName)
{
    TCommandLine command;
    for (const char* variable : {visual, editor}) {
        std::vector<std::string> words = SplitOnBlanks(variable);
        if (words.empty())
            continue;
        command.Program = std::move(words.front());
        command.Arguments.assign(std::make_move_iterator(words.begin() + 1),
                                 std::make_move_iterator(words.end()));
        break;
    }
    if (command.Program.empty())
        command.Program = "xdg-open";
    // A relative name that starts with '-' would be read as an option of the editor.
    std::string argument;
    if (!fileName.empty() && fileName.front() == '-')
        argument = "./";
    argument.append(fileName);
    command.Arguments.push_back(std::move(argument));
    return command;
}

bool ViewTextFile(TWndHandle owner, const std::string& fileName)
{
    IProcessLauncher* launcher = ProcessLauncher();
    if (launcher == nullptr)
        return false;
    const TCommandLine command = EditorCommand(std::getenv("VISUAL"), std::getenv("EDITOR"), fileName);
    std::unique_ptr<IProcess> process = launcher->Start(command.Program, command.Arguments);
    if (!process)
        return false;
    WaitForProcess(owner, *process);
    return true;
}

} // namespace vk27
