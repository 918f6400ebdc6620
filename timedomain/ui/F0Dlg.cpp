/*
 * Lets the user choose a pitch file and open, save, compute or edit the trace of a pitch view. The
 * buttons act on the view at once rather than on OK, so TraceChanged records that the trace was
 * touched, and cancelling uses it with the name and kind of trace noted at construction to bring a
 * trace back. Opening and computing first check the path and then ask before edits are lost.
 */
#include "timedomain/ui/F0Dlg.h"

#include "text/PathName.h"
#include "timedomain/ui/F0View.h"
#include "ui/FileDlg.h"
#include "ui/framework/DlgCtl.h"
#include "ui/framework/GenDef.h"

namespace vk27 {

namespace {

constexpr std::int32_t kRows = 3;
constexpr std::int32_t kButtonWidth = 72;
constexpr std::int32_t kButtonGap = 6;

} // namespace

TF0Dlg::TF0Dlg(TF0View& view, IMultiCh* set, bool modal, bool bound)
    : TViewDlg(view, set, modal, bound), Pitch(view)
{
    OpenedName = view.GetPitchName();
    // A trace neither computed nor edited is taken as loaded from its file, so Cancel can read it
    // again.
    OpenedLoaded = !view.IsComputed() && !view.IsEdited();
}

std::int32_t TF0Dlg::ExtraHeight()
{
    return kRows * kRowStep;
}

bool TF0Dlg::CreateControls()
{
    // The base class goes first, because its Save button is renamed below.
    if (!TViewDlg::CreateControls())
        return false;
    // The common Save writes the trace as a wave too; this dialog's own Save writes the pitch file.
    SetControlText(GetSaveButton(), "Save as");
    return true;
}

void TF0Dlg::CreateExtraControls(std::int32_t top)
{
    CreateLabel("Pitch file", kLeft, top + 3, 60, kRowHeight - 4, Handle);
    NameField = CreateEdit(kLeft + 60, top, 160, kRowHeight, Handle, kNameId);
    SetText(NameField, Pitch.GetPitchName());
    CreateButton("Browse", kLeft + 60, top + kRowStep, kButtonWidth, kRowHeight + 3, Handle, kBrowseId);
    std::int32_t x = kLeft;
    const std::int32_t y = top + 2 * kRowStep;
    const auto button = [&](const char* text, std::int32_t id) {
        CreateButton(text, x, y, kButtonWidth - 20, kRowHeight + 3, Handle, id);
        // Each button is 52 wide plus a gap of 6, so they start at kLeft, kLeft + 58, + 116 and +
        // 174.
        x += kButtonWidth - 20 + kButtonGap;
    };
    button("Open", kOpenId);
    button("Save", kSavePitchId);
    // Opened with the window there is no trace to edit yet.
    if (!Modal) {
        button("Mark", kMarkId);
        button("Zero", kZeroId);
    }
    CreateButton("Compute", kLeft + 60 + kButtonWidth + kButtonGap, top + kRowStep, kButtonWidth,
                 kRowHeight + 3, Handle, kComputeId);
}

std::string TF0Dlg::Name() const
{
    return GetText(NameField);
}

// Asks only when there are edits; Cancel is the default button, so a stray Enter keeps them.
bool TF0Dlg::MayOverwrite(const std::string& caption)
{
    if (!Pitch.IsEdited())
        return true;
    return MessageBox("Overwrite changes?", caption, MB_OKCANCEL | MB_DEFBUTTON2) == IDOK;
}

void TF0Dlg::Browse()
{
    std::string name = Name();
    if (!OpenFileDialog(name, "Select pitch file name", "Pitch files (*.F0)", DirectoryOf(name), "f0"))
        return;
    SetText(NameField, name);
}

void TF0Dlg::OpenTrace()
{
    const std::string caption = "Open pitch trace";
    const std::string name = Name();
    if (!CheckPathExists(name, caption) || !MayOverwrite(caption))
        return;
    // Set before loading, so that a failed attempt also makes Cancel restore the trace.
    TraceChanged = true;
    if (!Pitch.LoadTrace(name))
        MessageBox("Unable to open " + name, caption, MB_OK);
}

void TF0Dlg::SaveTrace()
{
    const std::string caption = "Save pitch trace";
    const std::string name = Name();
    if (!CheckWritable(name, Pitch.GetPitchName(), caption))
        return;
    if (!Pitch.SaveTrace(name))
        MessageBox("Unable to write " + name, caption, MB_OK);
}

void TF0Dlg::ComputeTrace()
{
    const std::string caption = "Compute pitch trace";
    const std::string name = Name();
    if (!CheckPathExists(name, caption) || !MayOverwrite(caption))
        return;
    TraceChanged = true;
    // The view gets the new name before it computes; Cancel puts the opening name back.
    Pitch.SetPitchName(name);
    Pitch.ComputeTrace();
}

void TF0Dlg::Command(std::int32_t id, std::int32_t notification, TWndHandle control)
{
    switch (id) {
    case kBrowseId:
        Browse();
        return;
    case kOpenId:
        OpenTrace();
        return;
    case kSavePitchId:
        SaveTrace();
        return;
    case kMarkId:
        TraceChanged = true;
        Pitch.Mark();
        return;
    case kZeroId:
        TraceChanged = true;
        Pitch.Zero();
        return;
    case kComputeId:
        ComputeTrace();
        return;
    default:
        TViewDlg::Command(id, notification, control);
    }
}

bool TF0Dlg::OkPressed()
{
    const std::string name = Name();
    // An unchanged name is accepted without a path check. A new one must pass it, or OK is refused
    // with the focus on the field.
    if (name == Pitch.GetPitchName())
        return true;
    if (!CheckPathExists(name, "Pitch trace selection")) {
        FocusControl(NameField);
        return false;
    }
    Pitch.SetPitchName(name);
    return true;
}

void TF0Dlg::CancelPressed()
{
    // The name is restored even if the trace was not touched. A touched trace is reloaded if it
    // came from a file; otherwise, or if loading fails, it is computed again under the restored
    // name.
    Pitch.SetPitchName(OpenedName);
    if (TraceChanged && !(OpenedLoaded && Pitch.LoadTrace(OpenedName)))
        Pitch.ComputeTrace();
    TViewDlg::CancelPressed();
}

} // namespace vk27
